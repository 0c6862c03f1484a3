/*
 * Draws small pictures, given as coordinates on a 24-unit square, into a box of the caller's
 * choosing. shellIcon makes a pixmap at the screen's pixel density and passes it to
 * paintShellIcon, which centres and scales the painter and then leaves the picture to draw. The
 * helpers work purely in grid units and change pen and brush as they go; the save and restore in
 * paintShellIcon keep those changes from the caller. Some pictures are handed on to paintIcon with
 * the whole grid as their box.
 */
#include "ui/shell/shell_icons.h"

#include "ui/kit/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// With outward set, a = 4 and b = 9: the first stroke runs (4, 9), (4, 4), (9, 4), its elbow at
// the outer corner, and the last runs (15, 20), (20, 20), (20, 15), the same shape mirrored
// through 24 - a and 24 - b.
void corners(QPainter &p, bool outward)
{
    const double a = outward ? 4 : 9, b = outward ? 9 : 4;
    p.drawPolyline(QPolygonF({QPointF(4, b), QPointF(a, a), QPointF(b, 4)}));
    p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(24 - a, a), QPointF(20, b)}));
    p.drawPolyline(QPolygonF({QPointF(4, 24 - b), QPointF(a, 24 - a), QPointF(b, 20)}));
    p.drawPolyline(QPolygonF({QPointF(15, 20), QPointF(24 - a, 24 - a), QPointF(20, 24 - b)}));
}

// Head and shoulders, moved sideways by dx. The unshifted figure is centred on x = 10, so dx = 2
// puts it in the middle of the grid, while dx = -1 ends the shoulders at x = 16 and leaves the
// right side for the minus of personRemove. The arc is the upper half of its ellipse, as Qt counts
// angles in sixteenths of a degree, anticlockwise from three o'clock.
void person(QPainter &p, double dx)
{
    p.drawEllipse(QPointF(10 + dx, 8), 3.6, 3.6);
    p.drawArc(QRectF(3 + dx, 14, 14, 12), 0, 180 * 16);
}

// Starts from an outline pen two units wide and no brush, which the cases rely on. An icon without
// a case here would leave its box empty.
void draw(QPainter &p, ShellIcon icon, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Switches to solid shapes for the rest of the case: nothing sets the outline pen back, so
    // strokes come before it, or the case sets a new pen or wraps the call in save and restore.
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case ShellIcon::fullscreen: corners(p, true); break;
    case ShellIcon::exitFullscreen: corners(p, false); break;
    case ShellIcon::history:
        // From -60 degrees the arc goes 300 degrees anticlockwise and ends at 240, which leaves a
        // gap of 60 degrees at the bottom of the dial.
        p.drawArc(QRectF(4, 4, 16, 16), -60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(4.2, 13), QPointF(7, 10.5)}));
        break;
    case ShellIcon::bell: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(7, 14);
        bell.lineTo(7, 10);
        bell.cubicTo(7, 6, 9.5, 4, 12, 4);
        bell.cubicTo(14.5, 4, 17, 6, 17, 10);
        bell.lineTo(17, 14);
        bell.lineTo(19, 17);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawArc(QRectF(10, 17, 4, 4), 180 * 16, 180 * 16);
        break;
    }
    case ShellIcon::folderOpen:
        p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(19, 8), QPointF(19, 11)}));
        p.drawPolygon(QPolygonF({QPointF(3, 18), QPointF(6, 11), QPointF(22, 11), QPointF(19, 18)}));
        break;
    case ShellIcon::save:
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)}));
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
        break;
    case ShellIcon::musicNote:
    case ShellIcon::musicOff:
        p.drawPolyline(QPolygonF({QPointF(9, 17), QPointF(9, 5), QPointF(19, 3), QPointF(19, 15)}));
        fill();
        p.drawEllipse(QPointF(6.5, 17.5), 3, 2.5);
        p.drawEllipse(QPointF(16.5, 15.5), 3, 2.5);
        if (icon == ShellIcon::musicOff) {
            // fill() took the pen away for the note heads; without a new one the slash would not
            // show.
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        }
        break;
    case ShellIcon::moreVert:
        fill();
        for (double y : {5.0, 12.0, 19.0})
            p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case ShellIcon::feedback:
        p.drawRoundedRect(QRectF(3, 3, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(5, 21), QPointF(10, 17)}));
        p.drawLine(QPointF(12, 6.5), QPointF(12, 11));
        // A point drawn with the round-capped pen comes out as a dot as wide as the pen, here the
        // dot of the exclamation mark.
        p.drawPoint(QPointF(12, 14));
        break;
    case ShellIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case ShellIcon::systemUpdate:
        p.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
        p.drawLine(QPointF(12, 7), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(12, 15), QPointF(15, 12)}));
        break;
    case ShellIcon::login:
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(20, 4), QPointF(20, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(3, 12), QPointF(15, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(15, 12), QPointF(11, 16)}));
        break;
    case ShellIcon::logout:
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(11, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
        break;
    case ShellIcon::person: person(p, 2); break;
    case ShellIcon::personRemove:
        person(p, -1);
        p.drawLine(QPointF(16, 10), QPointF(22, 10));
        break;
    case ShellIcon::trendingUp:
        p.drawPolyline(QPolygonF({QPointF(2, 18), QPointF(9, 11), QPointF(13, 15), QPointF(21, 7)}));
        p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
        break;
    case ShellIcon::lock:
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        // The half ellipse ends at y = 9, the middle of its box, so two short lines carry the
        // shackle down to the body at y = 10.
        p.drawArc(QRectF(8, 3, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10));
        p.drawLine(QPointF(16, 9), QPointF(16, 10));
        break;
    case ShellIcon::chevronDown:
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case ShellIcon::robot: paintIcon(p, Icon::smartToy, QRectF(0, 0, 24, 24), c); break;  // the screen's own
    case ShellIcon::people: paintIcon(p, Icon::people, QRectF(0, 0, 24, 24), c); break;  // the screen's own
    case ShellIcon::school: paintIcon(p, Icon::school, QRectF(0, 0, 24, 24), c); break;  // the screen's own
    case ShellIcon::tune:
        for (int i = 0; i < 3; ++i) {
            const double y = 6 + i * 6, knob = i == 1 ? 15 : 8;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            // The next turn of the loop draws its line with the outline pen, so the solid knob
            // must not leave its state behind.
            p.save();
            fill();
            p.drawEllipse(QPointF(knob, y), 2.5, 2.5);
            p.restore();
        }
        break;
    case ShellIcon::trophy:
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(17, 3), QPointF(16, 11), QPointF(12, 14), QPointF(8, 11)}));
        p.drawArc(QRectF(3, 4, 5, 6), 90 * 16, 180 * 16);
        p.drawArc(QRectF(16, 4, 5, 6), -90 * 16, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(12, 18));
        p.drawLine(QPointF(7, 21), QPointF(17, 21));
        p.drawLine(QPointF(9, 18), QPointF(15, 18));
        break;
    case ShellIcon::cloudUpload: {
        QPainterPath cloud;
        cloud.moveTo(7, 19);
        cloud.cubicTo(2, 19, 2, 12, 6.5, 11.5);
        cloud.cubicTo(7, 5, 16, 4, 17.5, 10);
        cloud.cubicTo(22, 10, 23, 19, 17, 19);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(12, 17), QPointF(12, 11));
        p.drawPolyline(QPolygonF({QPointF(9.5, 13.5), QPointF(12, 11), QPointF(14.5, 13.5)}));
        break;
    }
    case ShellIcon::pushPin:
        p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(15, 3), QPointF(14, 10), QPointF(17, 14), QPointF(7, 14), QPointF(10, 10)}));
        p.drawLine(QPointF(12, 14), QPointF(12, 21));
        break;
    case ShellIcon::touch:
        p.drawRoundedRect(QRectF(8, 9, 10, 12), 4, 4);
        for (double x : {9.5, 12.5, 15.5})
            p.drawLine(QPointF(x, 4), QPointF(x, 10));
        p.drawLine(QPointF(6, 12), QPointF(8, 15));
        break;
    case ShellIcon::close: paintIcon(p, Icon::close, QRectF(0, 0, 24, 24), c); break;  // the screen's own
    case ShellIcon::stones:
        // Two overlapping stones: an outlined one behind, a solid one in front.
        p.drawEllipse(QPointF(15, 9.5), 6, 6);
        // The white rim cuts the front stone clear of the outline behind it: the centres are about
        // 8 units apart and the radii add up to 12.5. It stays white whatever colour the icon has.
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(c);
        p.drawEllipse(QPointF(9, 15), 6.5, 6.5);
        break;
    }
}

}  // namespace

// Fits the square grid into the box by its shorter side and centres it: a box of 48 x 24 gives
// side = 24, scale 1 and 12 units free on the left and right. Line widths scale too, so at side 18
// the pen of 2 units is 1.5 wide.
void paintShellIcon(QPainter &painter, ShellIcon icon, const QRectF &box, const QColor &color)
{
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Before the scale, since this offset is in the caller's units and not in grid units.
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    draw(painter, icon, color);
    painter.restore();
}

QIcon shellIcon(ShellIcon icon, const QColor &color, int side)
{
    // Without an application object there is no screen to ask, and the icon is made at plain
    // density.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // With side 20 and ratio 2 this holds 40 x 40 pixels, but the ratio set on it keeps the
    // painter's coordinates at 20 x 20, so the box below needs no scaling.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintShellIcon(painter, icon, QRectF(1, 1, side - 2, side - 2), color);
    // Painting has to end before the pixmap is passed on and copied.
    painter.end();
    return QIcon(pixmap);
}
