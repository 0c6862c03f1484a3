/*
 * Draws one flat disc at the given centre and radius, multiplying the requested opacity into the
 * painter's own and restoring the painter's state before it returns.
 */
#include "ui/board/stone_disc.h"

#include "ui/kit/theme.h"

#include <QPainter>

void paintDisc(QPainter &painter, QPointF centre, double radius, bool black, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    painter.setBrush(theme::color(black ? theme::Role::stoneBlack : theme::Role::stoneWhite));
    painter.setPen(black ? QPen(Qt::NoPen) : QPen(theme::color(theme::Role::discRim), 1));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
