#pragma once
// Draws an avatar value in a square: an image (an "http" address, or a "/" path on the configured
// backend, read at each drawing) clipped to a circle or a rounded rectangle, a text avatar centred
// in a filled circle, or the caller's fallback when there is no avatar or the image fails.

#include "toolkit/generation.h"
#include "ui/kit/theme.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarView : public QWidget {
    Q_OBJECT
public:
    using Fallback = std::function<void(QPainter &, const QRectF &)>;

    AvatarView(std::optional<QString> value, Fallback fallback, int size,
               QColor background = theme::color(theme::Role::surfaceWarm),
               std::optional<qreal> borderRadius = std::nullopt, QWidget *parent = nullptr);
    ~AvatarView() override;

    void setValue(std::optional<QString> value);
    const std::optional<QString> &value() const { return value_; }
    // Whether an image is being shown (loaded), for tests.
    bool showsImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void load();

    std::optional<QString> value_;
    Fallback fallback_;
    int size_;
    QColor background_;
    std::optional<qreal> borderRadius_;
    QString address_;
    QImage image_;
    // Advanced at each load: an image that arrives for an older value is dropped.
    toolkit::Generation generation_;
};
