#pragma once
// A widget that paints one rounded rectangle in roles of the theme and nothing else: a segmented
// control's outline, the translucent pill behind a status, a drawer's drag handle. What it holds
// is laid over it by its own layout.

#include "ui/kit/theme.h"

#include <QSizeF>
#include <QWidget>

#include <optional>

namespace kit {

class RoundedBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        theme::Role fill = theme::Role::surface;
        // The fill's alpha in place of the role's own.
        std::optional<int> fillAlpha;
        // A one-pixel outline drawn just inside the rectangle's edge.
        std::optional<theme::Role> edge;
        // The corners' radius; none: half the rectangle's height (a pill).
        std::optional<qreal> radius;
        // A rectangle of this size, centred across the widget and `top` below its top edge, in
        // place of the whole widget (a handle on a wider strip).
        std::optional<QSizeF> shape;
        qreal top = 0;
    };

    explicit RoundedBox(const Look &look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look look_;
};

}  // namespace kit
