#include "ui/kit/card_frame.h"

#include <QPainter>
#include <QPainterPath>

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, Qt::white);
    p.setPen(QPen(QColor::fromRgba(0xFFE4DDCF), 1));
    p.drawPath(card);
}
