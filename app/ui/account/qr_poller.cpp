/*
 * A timer starts polls as detached coroutines, one at a time. start() and stop() advance a
 * generation, and a poll carries the token of the one it began in, which tells on return whether
 * its session is still current.
 */
#include "ui/account/qr_poller.h"

#include "toolkit/tasks.h"

#include <QPointer>

QrPoller::QrPoller(Poll poll, QObject *parent) : QObject(parent), poll_(std::move(poll))
{
    timer_.setInterval(2000);
    connect(&timer_, &QTimer::timeout, this, &QrPoller::pollNow);
}

void QrPoller::start(const QString &state)
{
    generation_.advance();
    state_ = state;
    timer_.start();
}

void QrPoller::stop()
{
    generation_.advance();
    state_.clear();
    timer_.stop();
}

void QrPoller::pollNow()
{
    if (state_.isEmpty() || inFlight_)
        return;
    inFlight_ = true;
    toolkit::startDetached(pollOnce(state_, generation_.take()), "QR poll");
}

QCoro::Task<> QrPoller::pollOnce(QString state, toolkit::Generation::Token session)
{
    QPointer<QrPoller> self(this);
    const Poll poll = poll_;  // the poller may go away while the poll is out
    std::optional<QrPollResult> result;
    try {
        result = co_await poll(state);
    } catch (...) {
        // A failed poll is ignored: the next tick asks again.
    }
    if (!self)
        co_return;
    // Cleared before the staleness check, or an old session's poll would block the new session for
    // good.
    inFlight_ = false;
    if (!result)
        co_return;
    const bool current = !session.stale();
    if (!current && !result->isAuthorized())
        co_return;
    const QString &status = result->status;
    // Stopping comes before the signal, so a slot may start a new session without having it
    // stopped afterwards.
    if (current
        && (status == QLatin1String("authorized") || status == QLatin1String("expired")
            || status == QLatin1String("failed")))
        stop();
    emit answered(*result);
}
