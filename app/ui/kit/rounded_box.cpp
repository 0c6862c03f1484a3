/*
 * Resolves the look's optional values at each paint and draws one rounded rectangle from them.
 */
#include "ui/kit/rounded_box.h"

#include <QPainter>

namespace kit {

RoundedBox::RoundedBox(const Look &look, QWidget *parent) : QWidget(parent), look_(look) {}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box(rect());
    if (look_.shape)
        box = QRectF(width() / 2.0 - look_.shape->width() / 2, look_.top, look_.shape->width(), look_.shape->height());
    if (look_.edge) {
        // A one-pixel pen is centred on its path, so half a pixel inwards keeps the outline inside
        // the box.
        box.adjust(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(theme::color(*look_.edge), 1));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(look_.fillAlpha ? theme::color(look_.fill, *look_.fillAlpha) : theme::color(look_.fill));
    // Taken after the inset: an outlined box 30 high gets a radius of 14.5.
    const qreal radius = look_.radius.value_or(box.height() / 2.0);
    p.drawRoundedRect(box, radius, radius);
}

}  // namespace kit
