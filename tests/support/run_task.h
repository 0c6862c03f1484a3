#pragma once

// Test-only: drives the event loop until a coroutine has finished, then answers its result or
// rethrows its failure. Application code never waits like this.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

template <typename T>
T runTask(QCoro::Task<T> task, int limitMs = 60000)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = driver();
    if (!done) {
        QTimer::singleShot(limitMs, &loop, [] {
            std::fprintf(stderr, "runTask: the coroutine did not finish in time\n");
            std::abort();
        });
        loop.exec();
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task, int limitMs = 60000)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    runTask(wrapped(std::move(task)), limitMs);
}

// Lets the event loop run for a while (timers, process output) without waiting for anything.
inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
