#pragma once
// `co_await toolkit::nextSignal(sender, &Sender::signal, limit)` sleeps until the sender emits the
// signal or the time limit passes, and answers whether the signal came. The waiter is resumed
// exactly once, through the event loop, so it never runs inside the emitting code. Emissions after
// the first (before or after the resumption) are ignored: nothing queued for this wait can reach
// the waiter once it has moved on. A sender destroyed during the wait leaves the waiter asleep.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace toolkit {

namespace detail {

struct SignalWaitState {
    std::coroutine_handle<> waiter;
    bool signalled = false;
    bool resumed = false;
    QMetaObject::Connection connection;
    QPointer<QTimer> timer;
};

inline void resumeSignalWait(const std::shared_ptr<SignalWaitState> &state)
{
    if (state->resumed)
        return;
    state->resumed = true;
    QObject::disconnect(state->connection);
    if (state->timer) {
        state->timer->stop();
        state->timer->deleteLater();
    }
    state->waiter.resume();
}

}  // namespace detail

template <typename Sender, typename Signal>
auto nextSignal(Sender *sender, Signal signal, std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
{
    struct Awaiter {
        QPointer<Sender> sender;
        Signal signal;
        std::chrono::milliseconds limit;
        std::shared_ptr<detail::SignalWaitState> state = std::make_shared<detail::SignalWaitState>();

        bool await_ready() const noexcept { return sender.isNull(); }

        void await_suspend(std::coroutine_handle<> waiter)
        {
            state->waiter = waiter;
            Sender *from = sender.data();
            // The handlers hold the wait's state, never the awaiter: the awaiter lives in the waiter's
            // frame, which moves on (or ends) once resumed. The handler takes none of the signal's
            // arguments: a private signal's QPrivateSignal tag is never passed to slots.
            state->connection = QObject::connect(
                from, signal, from,
                [state = state, from]() {
                    if (state->signalled || state->resumed)
                        return;
                    state->signalled = true;
                    QObject::disconnect(state->connection);
                    QMetaObject::invokeMethod(
                        from, [state] { detail::resumeSignalWait(state); }, Qt::QueuedConnection);
                },
                Qt::DirectConnection);
            if (limit.count() >= 0) {
                auto *timer = new QTimer(from);
                timer->setSingleShot(true);
                QObject::connect(timer, &QTimer::timeout, from, [state = state] { detail::resumeSignalWait(state); });
                state->timer = timer;
                timer->start(limit);
            }
        }

        bool await_resume() const noexcept { return state->signalled; }
    };
    return Awaiter{QPointer<Sender>(sender), signal, limit};
}

}  // namespace toolkit
