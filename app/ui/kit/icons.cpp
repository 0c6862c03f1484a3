#include "ui/kit/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Every icon is drawn on a 24 x 24 grid, scaled into its box.
void draw(QPainter &p, Icon icon, const QColor &c)
{
    const QPen line(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (icon) {
    case Icon::touchApp:  // a finger on a point
        p.drawEllipse(QPointF(12, 6), 3.5, 3.5);
        p.drawLine(QPointF(12, 10), QPointF(12, 20));
        p.drawLine(QPointF(8, 15), QPointF(16, 15));
        break;
    case Icon::school: {  // a mortarboard
        QPainterPath cap;
        cap.moveTo(2, 9);
        cap.lineTo(12, 4);
        cap.lineTo(22, 9);
        cap.lineTo(12, 14);
        cap.closeSubpath();
        p.drawPath(cap);
        p.drawLine(QPointF(6, 11), QPointF(6, 17));
        p.drawArc(QRectF(6, 11, 12, 8), 180 * 16, 180 * 16);
        break;
    }
    case Icon::error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    case Icon::restart:
    case Icon::refresh:
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
        fill();
        p.drawPolygon(QPolygonF({QPointF(13, 1.5), QPointF(19, 5), QPointF(13, 9)}));
        break;
    case Icon::hourglass:
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        p.drawPolyline(QPolygonF({QPointF(7, 3), QPointF(7, 7), QPointF(17, 17), QPointF(17, 21)}));
        p.drawPolyline(QPolygonF({QPointF(17, 3), QPointF(17, 7), QPointF(7, 17), QPointF(7, 21)}));
        break;
    case Icon::smartToy:  // a robot's head
        p.drawRoundedRect(QRectF(4, 7, 16, 13), 3, 3);
        p.drawLine(QPointF(12, 3), QPointF(12, 7));
        p.drawLine(QPointF(2, 12), QPointF(2, 15));
        p.drawLine(QPointF(22, 12), QPointF(22, 15));
        fill();
        p.drawEllipse(QPointF(9, 12.5), 1.6, 1.6);
        p.drawEllipse(QPointF(15, 12.5), 1.6, 1.6);
        break;
    case Icon::campaign:  // a loudspeaker
        p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(8, 9), QPointF(15, 4), QPointF(15, 20), QPointF(8, 15), QPointF(3, 15)}));
        p.drawLine(QPointF(18, 9), QPointF(21, 7));
        p.drawLine(QPointF(18, 15), QPointF(21, 17));
        break;
    case Icon::people:
        p.drawEllipse(QPointF(8, 8), 3, 3);
        p.drawEllipse(QPointF(16, 8), 3, 3);
        p.drawArc(QRectF(2, 13, 12, 10), 0, 180 * 16);
        p.drawArc(QRectF(10, 13, 12, 10), 0, 180 * 16);
        break;
    case Icon::undo:
        p.drawArc(QRectF(5, 7, 14, 12), -90 * 16, 270 * 16);
        p.drawLine(QPointF(12, 19), QPointF(8, 19));
        fill();
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(10, 3), QPointF(10, 11)}));
        break;
    case Icon::pass:  // a hand held up
        p.drawRoundedRect(QRectF(7, 9, 11, 12), 4, 4);
        for (double x : {8.5, 11.5, 14.5})
            p.drawLine(QPointF(x, 4), QPointF(x, 10));
        p.drawLine(QPointF(17.5, 6), QPointF(17.5, 11));
        break;
    case Icon::judge:  // a balance
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.drawLine(QPointF(7, 21), QPointF(17, 21));
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawArc(QRectF(1, 8, 7, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(16, 8, 7, 6), 180 * 16, 180 * 16);
        p.drawLine(QPointF(1, 11), QPointF(8, 11));
        p.drawLine(QPointF(16, 11), QPointF(23, 11));
        break;
    case Icon::flag:
        p.drawLine(QPointF(6, 3), QPointF(6, 21));
        p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(19, 4), QPointF(16, 8.5), QPointF(19, 13), QPointF(6, 13)}));
        break;
    case Icon::review:  // a rising chart
        p.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
        p.drawPolyline(QPolygonF({QPointF(6, 16), QPointF(10, 11), QPointF(14, 14), QPointF(20, 6)}));
        break;
    case Icon::settings: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -6), QPointF(0, -9.5));
            p.restore();
        }
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    }
    case Icon::chat:
        p.drawRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    case Icon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Icon::check:
        p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
        break;
    case Icon::stop:
        fill();
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
        break;
    case Icon::layersClear:
        p.drawPolygon(QPolygonF({QPointF(12, 4), QPointF(21, 10), QPointF(12, 16), QPointF(3, 10)}));
        p.drawPolyline(QPolygonF({QPointF(3, 14.5), QPointF(12, 20.5), QPointF(21, 14.5)}));
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case Icon::exitFullscreen:
        p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(9, 9), QPointF(9, 4)}));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(15, 9), QPointF(20, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(9, 15), QPointF(9, 20)}));
        p.drawPolyline(QPolygonF({QPointF(15, 20), QPointF(15, 15), QPointF(20, 15)}));
        break;
    case Icon::timeline:
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        fill();
        for (double x : {5.0, 12.0, 19.0})
            p.drawEllipse(QPointF(x, 12), 2.5, 2.5);
        break;
    case Icon::chevronsLeft:
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(6, 12), QPointF(12, 18)}));
        p.drawPolyline(QPolygonF({QPointF(19, 6), QPointF(13, 12), QPointF(19, 18)}));
        break;
    case Icon::chevronsRight:
        p.drawPolyline(QPolygonF({QPointF(5, 6), QPointF(11, 12), QPointF(5, 18)}));
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(18, 12), QPointF(12, 18)}));
        break;
    }
}

}  // namespace

void paintOnIconGrid(QPainter &painter, const QRectF &box, const std::function<void(QPainter &)> &draw)
{
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    draw(painter);
    painter.restore();
}

void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color)
{
    paintOnIconGrid(painter, box, [&](QPainter &p) { draw(p, icon, color); });
}
