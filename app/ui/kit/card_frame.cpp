/*
 * Fills and outlines one rounded path; the half-pixel inset puts the 1-pixel border on pixel
 * centres, inside the widget and sharp.
 */
#include "ui/kit/card_frame.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, theme::color(theme::Role::surface));
    p.setPen(QPen(theme::color(theme::Role::border), 1));
    p.drawPath(card);
}
