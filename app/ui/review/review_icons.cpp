#include "ui/review/review_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void draw(QPainter &p, ReviewIcon kind, const QColor &c)
{
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case ReviewIcon::first:
        p.drawLine(QPointF(6, 6), QPointF(6, 18));
        p.drawPolyline(QPolygonF({QPointF(17, 6), QPointF(10, 12), QPointF(17, 18)}));
        break;
    case ReviewIcon::previous:
        p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
        break;
    case ReviewIcon::next:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case ReviewIcon::last:
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
        p.drawPolyline(QPolygonF({QPointF(7, 6), QPointF(14, 12), QPointF(7, 18)}));
        break;
    case ReviewIcon::exit:  // a door with an arrow leaving it
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(11, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case ReviewIcon::trend:  // a rising zigzag with its arrow head
        p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(9, 12), QPointF(13, 15), QPointF(20, 7)}));
        p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(20, 7), QPointF(20, 12)}));
        break;
    case ReviewIcon::flask: {
        QPainterPath flask;
        flask.moveTo(9, 3);
        flask.lineTo(9, 10);
        flask.lineTo(4, 19);
        flask.quadTo(3.5, 21, 6, 21);
        flask.lineTo(18, 21);
        flask.quadTo(20.5, 21, 20, 19);
        flask.lineTo(15, 10);
        flask.lineTo(15, 3);
        p.drawPath(flask);
        p.drawLine(QPointF(7.5, 3), QPointF(16.5, 3));
        p.drawLine(QPointF(6.5, 15), QPointF(17.5, 15));
        break;
    }
    case ReviewIcon::teach:  // a board on a stand with a pointer
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(8, 20), QPointF(12, 16));
        p.drawLine(QPointF(16, 20), QPointF(12, 16));
        p.drawLine(QPointF(7, 8), QPointF(14, 12));
        break;
    }
}

}  // namespace

QIcon reviewIcon(ReviewIcon kind, QColor colour, int size)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(int(size * scale), int(size * scale));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        draw(p, kind, colour);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
