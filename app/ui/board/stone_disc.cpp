#include "ui/board/stone_disc.h"

#include <QPainter>

void paintDisc(QPainter &painter, QPointF centre, double radius, bool black, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    painter.setBrush(black ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white));
    painter.setPen(black ? QPen(Qt::NoPen) : QPen(QColor::fromRgba(0xFF9E9E9E), 1));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
