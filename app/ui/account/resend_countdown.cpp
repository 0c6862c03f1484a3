/*
 * Steps a number of seconds down on a timer and signals when it changes.
 */
#include "ui/account/resend_countdown.h"

ResendCountdown::ResendCountdown(QObject *parent) : QObject(parent)
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ResendCountdown::tick);
}

void ResendCountdown::start()
{
    timer_.stop();
    seconds_ = kSeconds;
    timer_.start();
    emit changed();
}

void ResendCountdown::tick()
{
    // A tick at 0 changes nothing, so no changed() is sent.
    if (seconds_ <= 0) {
        timer_.stop();
        return;
    }
    if (--seconds_ <= 0) {
        seconds_ = 0;
        timer_.stop();
    }
    emit changed();
}
