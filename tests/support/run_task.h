#pragma once
// Test-only: drive the event loop until a coroutine task finishes and hand back its value.
// Application code never does this; tests need a synchronous edge.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include "toolkit/tasks.h"

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace testsupport {

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < timeout.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (!done)
        throw std::runtime_error("task timed out");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    runTask(wrapped(std::move(task)), timeout);
}

// Let queued calls and timers run for a while.
inline void pumpEvents(std::chrono::milliseconds duration)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < duration.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Let events run until the condition holds or the timeout passes; whether it holds.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

// Lets the detached work a destroyed page or controller left running (an engine's stop, a last call
// to the host) run to its end while what it talks to still exists, so none of it is cut off
// half-way when the test ends; whether it all ended.
inline bool waitForDetachedWork(std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return waitFor([] { return toolkit::detachedRunning() == 0; }, timeout);
}

}  // namespace testsupport
