/*
 * Paints line icons as vector strokes, so one set of shapes serves different sizes and pixel
 * densities. A call for an icon asks for two pixmaps, one in the given colour and one in a fixed
 * grey for the disabled state. Each pixmap starts transparent at the screen's pixel ratio, its
 * painter is scaled so that 24 units span the side, and the shape is then stroked in those units.
 * Nothing is cached, so each call paints anew.
 */
#include "ui/cloud/cloud_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Works in grid units and relies on the caller having scaled the painter. It changes pen and brush
// without restoring them.
void draw(QPainter &p, CloudIcon icon, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case CloudIcon::bell: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(6.5, 15);
        bell.lineTo(6.5, 10.5);
        bell.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
        bell.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
        bell.lineTo(17.5, 15);
        bell.lineTo(19, 17);
        bell.closeSubpath();
        p.drawPath(bell);
        // Arc angles count in sixteenths of a degree, anticlockwise from three o'clock: from 180
        // over another 180 degrees is the lower half of the ellipse.
        p.drawArc(QRectF(9.5, 17.5, 5, 4), 180 * 16, 180 * 16);
        break;
    }
    case CloudIcon::history:
        // A negative span runs clockwise: 320 degrees from 200 leaves a gap at the lower left,
        // between 200 and 240.
        p.drawArc(QRectF(3.5, 3.5, 17, 17), 200 * 16, -320 * 16);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15, 14));
        p.drawPolyline(QPolygonF({QPointF(2.5, 9), QPointF(4, 12.5), QPointF(7, 10.5)}));
        break;
    case CloudIcon::trend:
        p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 15), QPointF(21, 7)}));
        p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
        break;
    case CloudIcon::share:
        p.drawLine(QPointF(7, 12), QPointF(16.5, 6.5));
        p.drawLine(QPointF(7, 12), QPointF(16.5, 17.5));
        // Filled from here on, and drawn after the lines, so the dots cover the line ends.
        p.setBrush(c);
        p.drawEllipse(QPointF(17.5, 6), 2.6, 2.6);
        p.drawEllipse(QPointF(6, 12), 2.6, 2.6);
        p.drawEllipse(QPointF(17.5, 18), 2.6, 2.6);
        break;
    case CloudIcon::link:
        p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
        break;
    case CloudIcon::remove:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case CloudIcon::feedback: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 3.5, 18, 13.5), 3, 3);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(7, 21), QPointF(11.5, 17)}));
        p.drawLine(QPointF(12, 6.5), QPointF(12, 11));
        // With the round cap, a point shows as a dot as wide as the pen.
        p.drawPoint(QPointF(12, 14));
        break;
    }
    case CloudIcon::image:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(9.5, 12), QPointF(13, 15.5), QPointF(15.5, 13), QPointF(20, 17.5)}));
        p.drawEllipse(QPointF(15.5, 8.5), 1.6, 1.6);
        break;
    case CloudIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case CloudIcon::campaign:
        p.drawPolygon(QPolygonF({QPointF(3, 9.5), QPointF(8, 9.5), QPointF(16, 5), QPointF(16, 19), QPointF(8, 14.5), QPointF(3, 14.5)}));
        p.drawLine(QPointF(19, 9.5), QPointF(21.5, 8.5));
        p.drawLine(QPointF(19, 14.5), QPointF(21.5, 15.5));
        break;
    }
}

}  // namespace

QPixmap cloudPixmap(CloudIcon icon, const QColor &color, int side)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // A side of 24 at ratio 2 gets 48 x 48 device pixels, while painting still counts 24 logical
    // ones.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Divided as a floating-point number: a side of 36 gives 1.5, where whole numbers would give
    // 1.
    painter.scale(side / 24.0, side / 24.0);
    draw(painter, icon, color);
    return pixmap;
}

QIcon cloudIcon(CloudIcon icon, const QColor &color)
{
    QIcon result;
    result.addPixmap(cloudPixmap(icon, color, 24));
    result.addPixmap(cloudPixmap(icon, QColor(0xB8, 0xBC, 0xB8), 24), QIcon::Disabled);
    return result;
}
