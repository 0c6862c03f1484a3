/*
 * Draws the account icons as vector shapes scaled to the box they are given. Points are fractions
 * of the box, turned into painter coordinates by at(), and most strokes use the pen from line().
 * Each icon saves the painter and restores it, so its pen and brush do not leak to the caller.
 * Render hints are left alone: antialiasing is the caller's choice.
 */
#include "ui/account/account_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace account_icons {

namespace {

QPen line(const QRectF &box, const QColor &color)
{
    // A twelfth of the width, but at least 1.4 so small icons stay legible: a 24 wide box gives 2,
    // a 16 wide one 1.4 instead of 1.33.
    return QPen(color, std::max(1.4, box.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPointF at(const QRectF &box, qreal x, qreal y)
{
    // (0, 0) is the top left corner and (1, 1) the bottom right: in a 24 by 24 box at (10, 10),
    // (0.5, 0.5) is (22, 22).
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

}  // namespace

void person(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    // Both radii come from the width, so the head stays round in a box that is not square.
    p.drawEllipse(at(box, 0.5, 0.32), w * 0.18, w * 0.18);
    QPainterPath body;
    body.moveTo(at(box, 0.15, 0.92));
    // The curve does not reach its control points: its top lies at 0.665, clear of the head, which
    // ends at 0.5 in a square box.
    body.cubicTo(at(box, 0.18, 0.58), at(box, 0.82, 0.58), at(box, 0.85, 0.92));
    p.drawPath(body);
    p.restore();
}

void personCircle(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    // Inset by 1 for the stroke: at width 24 the pen is 2 wide and its outer half just fits.
    p.drawEllipse(box.adjusted(1, 1, -1, -1));
    // The figure gets 64% of the width and sits a little high. Its pen follows the smaller box: 24
    // becomes 15.36, so the stroke is 1.4 instead of 2.
    person(p, box.adjusted(box.width() * 0.18, box.height() * 0.12, -box.width() * 0.18, -box.height() * 0.22), color);
    p.restore();
}

void lock(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(at(box, 0.18, 0.45), at(box, 0.82, 0.92)), 2, 2);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock, so this is
    // the upper half. It ends at height 0.4, the middle of its rectangle.
    p.drawArc(QRectF(at(box, 0.3, 0.1), at(box, 0.7, 0.7)), 0, 180 * 16);
    // The two legs join the arc's ends to the body, running just past its top edge at 0.45 to
    // leave no gap.
    p.drawLine(at(box, 0.3, 0.4), at(box, 0.3, 0.46));
    p.drawLine(at(box, 0.7, 0.4), at(box, 0.7, 0.46));
    p.restore();
}

void cake(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(at(box, 0.12, 0.5), at(box, 0.88, 0.92)), 2, 2);
    QPainterPath icing;
    icing.moveTo(at(box, 0.12, 0.66));
    // Each scallop dips to 0.72, halfway to its control point.
    icing.quadTo(at(box, 0.31, 0.78), at(box, 0.5, 0.66));
    icing.quadTo(at(box, 0.69, 0.78), at(box, 0.88, 0.66));
    p.drawPath(icing);
    p.drawLine(at(box, 0.5, 0.5), at(box, 0.5, 0.3));
    // Filled from here on, for the flame; set earlier it would fill the icing path too.
    p.setBrush(color);
    p.drawEllipse(at(box, 0.5, 0.18), box.width() * 0.05, box.width() * 0.08);
    p.restore();
}

void calendar(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(at(box, 0.12, 0.2), at(box, 0.88, 0.9)), 2, 2);
    p.drawLine(at(box, 0.12, 0.4), at(box, 0.88, 0.4));
    // The two rings cross the top edge at 0.2 and end above the header line at 0.4.
    p.drawLine(at(box, 0.32, 0.1), at(box, 0.32, 0.28));
    p.drawLine(at(box, 0.68, 0.1), at(box, 0.68, 0.28));
    p.restore();
}

void camera(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.addRoundedRect(QRectF(at(box, 0.1, 0.3), at(box, 0.9, 0.85)), 2, 2);
    p.drawPath(body);
    // Three open lines, because the body's top edge at 0.3 already closes the hump.
    p.drawLine(at(box, 0.35, 0.3), at(box, 0.42, 0.18));
    p.drawLine(at(box, 0.42, 0.18), at(box, 0.58, 0.18));
    p.drawLine(at(box, 0.58, 0.18), at(box, 0.65, 0.3));
    p.drawEllipse(at(box, 0.5, 0.57), box.width() * 0.16, box.width() * 0.16);
    p.restore();
}

void crop(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    // The two angles mirror each other across the diagonal and cross at (0.28, 0.28) and (0.72,
    // 0.72), framing the square between.
    p.drawPolyline(QPolygonF({at(box, 0.28, 0.08), at(box, 0.28, 0.72), at(box, 0.92, 0.72)}));
    p.drawPolyline(QPolygonF({at(box, 0.08, 0.28), at(box, 0.72, 0.28), at(box, 0.72, 0.92)}));
    p.restore();
}

void qr(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    // Squares of side 0.32 span 0.1 to 0.42 and 0.58 to 0.9, leaving equal margins; the fourth
    // corner gets the solid block below.
    for (auto [x, y] : {std::pair{0.1, 0.1}, std::pair{0.58, 0.1}, std::pair{0.1, 0.58}})
        p.drawRect(QRectF(at(box, x, y), at(box, x + 0.32, y + 0.32)));
    p.setBrush(color);
    p.drawRect(QRectF(at(box, 0.62, 0.62), at(box, 0.9, 0.9)));
    p.restore();
}

void warning(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({at(box, 0.5, 0.08), at(box, 0.95, 0.88), at(box, 0.05, 0.88)}));
    p.drawLine(at(box, 0.5, 0.36), at(box, 0.5, 0.6));
    // The pen's round cap turns the point into a dot as wide as the stroke.
    p.drawPoint(at(box, 0.5, 0.75));
    p.restore();
}

void chevronRight(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    p.drawPolyline(QPolygonF({at(box, 0.38, 0.2), at(box, 0.66, 0.5), at(box, 0.38, 0.8)}));
    p.restore();
}

void chevronLeft(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    // chevronRight() mirrored, each x being 1 minus its counterpart: 0.38 becomes 0.62 and 0.66
    // becomes 0.34. Change both together.
    p.drawPolyline(QPolygonF({at(box, 0.62, 0.2), at(box, 0.34, 0.5), at(box, 0.62, 0.8)}));
    p.restore();
}

void clear(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(box);
    // The cross is white whatever the colour, so the disc needs a colour that contrasts with
    // white.
    p.setPen(QPen(Qt::white, std::max(1.4, box.width() / 10), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(box, 0.34, 0.34), at(box, 0.66, 0.66));
    p.drawLine(at(box, 0.66, 0.34), at(box, 0.34, 0.66));
    p.restore();
}

void openInNew(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    // The frame stays open at the top right, where the arrow passes through.
    p.drawPolyline(QPolygonF({at(box, 0.45, 0.15), at(box, 0.15, 0.15), at(box, 0.15, 0.85), at(box, 0.85, 0.85),
                              at(box, 0.85, 0.55)}));
    p.drawLine(at(box, 0.45, 0.55), at(box, 0.88, 0.12));
    p.drawPolyline(QPolygonF({at(box, 0.6, 0.12), at(box, 0.88, 0.12), at(box, 0.88, 0.4)}));
    p.restore();
}

void refresh(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(line(box, color));
    const QRectF ring = box.adjusted(box.width() * 0.15, box.height() * 0.15, -box.width() * 0.15, -box.height() * 0.15);
    // From 60 degrees through 290 counterclockwise to 350, leaving a gap of 70 degrees; the arrow
    // head sits near the starting end.
    p.drawArc(ring, 60 * 16, 290 * 16);
    const QPointF tip = at(box, 0.64, 0.17);
    p.drawLine(tip, tip + QPointF(box.width() * 0.2, -box.height() * 0.02));
    p.drawLine(tip, tip + QPointF(box.width() * 0.08, box.height() * 0.18));
    p.restore();
}

void wechat(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(at(box, 0.02, 0.1), at(box, 0.66, 0.62)));
    p.drawEllipse(QRectF(at(box, 0.36, 0.4), at(box, 0.98, 0.88)));
    // Contrasts with the fill: green on a light colour, white on a dark one. It draws the seam
    // between the overlapping bubbles and the eyes.
    QPen outline(color.lightness() > 128 ? QColor(0x07, 0xC1, 0x60) : QColor(Qt::white), std::max(1.0, box.width() / 16));
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(at(box, 0.36, 0.4), at(box, 0.98, 0.88)));
    p.setPen(Qt::NoPen);
    p.setBrush(outline.color());
    const qreal dot = box.width() * 0.05;
    // The first pair lies in the left bubble, the second in the right one.
    for (auto [x, y] : {std::pair{0.24, 0.33}, std::pair{0.44, 0.33}, std::pair{0.56, 0.62}, std::pair{0.78, 0.62}})
        p.drawEllipse(at(box, x, y), dot, dot);
    p.restore();
}

}  // namespace account_icons
