/*
 * Draws a faint ring with an arc turning clockwise over it, moved on by a timer that runs only
 * between show and hide.
 */
#include "ui/kit/spinner.h"

#include <QPainter>

Spinner::Spinner(int side, QWidget *parent, QColor color) : QWidget(parent), side_(side), color_(color)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Side 24 gives a pen of 3; below 12 the 1.5 minimum holds.
    const double pen = std::max(1.5, side_ / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = color_;
    track.setAlphaF(0.2f);
    p.setPen(QPen(track, pen));
    p.drawEllipse(ring);
    p.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counterclockwise, so the minus turns the arc clockwise.
    p.drawArc(ring, -angle_ * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    if (!timer_)
        timer_ = startTimer(50);
}

void Spinner::hideEvent(QHideEvent *)
{
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent *)
{
    // Twelve steps of 50 ms make a turn: 600 ms.
    angle_ = (angle_ + 30) % 360;
    update();
}
