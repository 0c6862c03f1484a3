/*
 * Draws the toolbar icons and a small flat stone. An icon request goes through paintOnIconGrid,
 * which calls back into a switch whose coordinates are grid units, so the shapes know nothing of
 * the target box. The stone skips the grid and uses the caller's coordinates directly.
 */
#include "ui/board/tool_icons.h"

#include "ui/kit/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Starts with a round-capped outline pen and no brush, so a case that sets nothing else gives a
// line icon. The switch has no default, so a new ToolIcon value draws nothing until it has a case
// here.
void draw(QPainter &p, ToolIcon icon, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Switches from outlines to solid shapes for the rest of the case, so outlines must be drawn
    // before it is called, as the rank icon does with its ring.
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case ToolIcon::backspace:  // a key with a cross, pointing left
        p.drawPolygon(QPolygonF({QPointF(2, 12), QPointF(8, 5), QPointF(21, 5), QPointF(21, 19), QPointF(8, 19)}));
        p.drawLine(QPointF(11, 9), QPointF(17, 15));
        p.drawLine(QPointF(17, 9), QPointF(11, 15));
        break;
    case ToolIcon::sweep:  // a broom
        p.drawLine(QPointF(17, 3), QPointF(12, 12));
        p.drawPolygon(QPolygonF({QPointF(8, 11), QPointF(15, 14), QPointF(12, 21), QPointF(3, 18)}));
        p.drawLine(QPointF(7, 15.5), QPointF(5.5, 19));
        p.drawLine(QPointF(10.5, 16.5), QPointF(9, 20));
        break;
    case ToolIcon::firstPage:
        p.drawLine(QPointF(6, 6), QPointF(6, 18));
        p.drawPolyline(QPolygonF({QPointF(17, 6), QPointF(11, 12), QPointF(17, 18)}));
        break;
    case ToolIcon::lastPage:
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
        p.drawPolyline(QPolygonF({QPointF(7, 6), QPointF(13, 12), QPointF(7, 18)}));
        break;
    case ToolIcon::chevronLeft:
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
        break;
    case ToolIcon::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case ToolIcon::play:
        fill();
        p.drawPolygon(QPolygonF({QPointF(7, 4.5), QPointF(19.5, 12), QPointF(7, 19.5)}));
        break;
    case ToolIcon::pause:
        fill();
        p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        break;
    case ToolIcon::grid:
        p.drawRect(QRectF(4, 4, 16, 16));
        // The inner lines divide the 16-unit square into thirds: 4 + 16/3 is 9.33 and 4 + 32/3 is
        // 14.67.
        p.drawLine(QPointF(4, 9.33), QPointF(20, 9.33));
        p.drawLine(QPointF(4, 14.67), QPointF(20, 14.67));
        p.drawLine(QPointF(9.33, 4), QPointF(9.33, 20));
        p.drawLine(QPointF(14.67, 4), QPointF(14.67, 20));
        break;
    case ToolIcon::pin: {  // a map pin
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        pin.cubicTo(7, 15, 5, 12, 5, 9);
        // Qt counts angles counter-clockwise from three o'clock, so 180 starts at (5, 9), where
        // the first curve ended, and -180 runs clockwise over the top to (19, 9), where the last
        // curve begins.
        pin.arcTo(QRectF(5, 2, 14, 14), 180, -180);
        pin.cubicTo(19, 12, 17, 15, 12, 21.5);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
        break;
    }
    case ToolIcon::rank:  // a medal on a ribbon
        p.drawPolyline(QPolygonF({QPointF(7, 2.5), QPointF(10, 10)}));
        p.drawPolyline(QPolygonF({QPointF(17, 2.5), QPointF(14, 10)}));
        p.drawEllipse(QPointF(12, 15), 5.5, 5.5);
        fill();
        p.drawEllipse(QPointF(12, 15), 2, 2);
        break;
    }
}

}  // namespace

void paintToolIcon(QPainter &painter, ToolIcon icon, const QRectF &box, const QColor &color)
{
    paintOnIconGrid(painter, box, [&](QPainter &p) { draw(p, icon, color); });
}

void paintDisc(QPainter &painter, QPointF centre, double radius, bool black, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied rather than set, so a stone at 0.5 on a painter already at 0.5 comes out at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setBrush(black ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white));
    // The ring is centred on the circle's edge, so a white stone reaches half a unit beyond
    // `radius` while a black one does not.
    painter.setPen(black ? QPen(Qt::NoPen) : QPen(QColor::fromRgba(0xFF9E9E9E), 1));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
