/*
 * Paints four icons in a caller's colour straight from vector coordinates. The public functions
 * hand a painting lambda to drawn, which supplies a transparent canvas with the grid already set
 * up and returns the finished picture as a QIcon, while line builds the round-capped pens they
 * share.
 */
#include "ui/speech/sound_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace sound_icons {

namespace {

// Drawn on a 24 x 24 grid at twice the pixel density, for sharp edges on any screen.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    // With the scale of 2 below, grid point (12, 12) lands on pixel (24, 24), the centre of this
    // canvas.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p);
    p.end();
    return QIcon(pixmap);
}

QPen line(const QColor &color, qreal width = 2)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

QIcon play(const QColor &color)
{
    return drawn([&](QPainter &p) {
        QPainterPath path;
        path.moveTo(8, 5);
        path.lineTo(19, 12);
        path.lineTo(8, 19);
        path.closeSubpath();
        p.setPen(line(color, 1.5));
        p.setBrush(color);
        p.drawPath(path);
    });
}

QIcon close(const QColor &color)
{
    return drawn([&](QPainter &p) {
        p.setPen(line(color));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    });
}

QIcon tune(const QColor &color)
{
    return drawn([&](QPainter &p) {
        p.setPen(line(color));
        const qreal knobs[3] = {8, 15, 11};
        for (int i = 0; i < 3; ++i) {
            const qreal y = 6 + i * 6;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            // The line is drawn first so that the white-filled knob covers it; the rows sit at y =
            // 6, 12 and 18.
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(knobs[i], y), 2.5, 2.5);
        }
    });
}

QIcon speaker(const QColor &color)
{
    return drawn([&](QPainter &p) {
        QPainterPath body;
        body.moveTo(3, 9);
        body.lineTo(7, 9);
        body.lineTo(12, 5);
        body.lineTo(12, 19);
        body.lineTo(7, 15);
        body.lineTo(3, 15);
        body.closeSubpath();
        p.setPen(line(color, 1.5));
        p.setBrush(color);
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        // Angles count in sixteenths of a degree: starting at -60 and spanning 120 gives a wave
        // that bulges to the right, away from the body.
        p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(10, 5, 10, 14), -60 * 16, 120 * 16);
    });
}

}  // namespace sound_icons
