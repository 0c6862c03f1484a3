#pragma once
// The header's small views: the translucent square icon button, the mode picker's pill and the
// product mark.

#include "ui/kit/icons.h"

#include "ui/kit/painted_button.h"

// A white icon (or a short text such as an emoji) on a translucent square; optional red dot.
class HeaderIconButton : public PaintedButton {
    Q_OBJECT
public:
    HeaderIconButton(Icon icon, const QString &tooltip, QWidget *parent = nullptr);
    void setIcon(Icon icon);
    // Shown in place of the icon when not empty.
    void setGlyph(const QString &glyph);
    void setDot(bool on);
    bool dot() const { return dot_; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    QString glyph_;
    bool dot_ = false;
};

// The mode picker: icon, text and chevron in a rounded translucent pill; dimmed when disabled.
class ModePill : public PaintedButton {
    Q_OBJECT
public:
    explicit ModePill(QWidget *parent = nullptr);
    void setLook(Icon icon, const QString &text, bool compact);
    QSize sizeHint() const override { return {compact_ ? 104 : 140, 34}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_ = Icon::robot;
    bool compact_ = false;
};

// The product mark: a translucent square with a black and a white stone overlapping.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *) override;
};
