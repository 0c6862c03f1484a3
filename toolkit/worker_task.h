#pragma once
// Blocking work (reading and parsing a file) off the UI thread: the function runs on Qt's global
// thread pool and the awaiting coroutine resumes on the application's thread, through its event
// loop, with the function's value or with the exception it threw. The event loop runs meanwhile.

#include "toolkit/completer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace toolkit {

template <typename F>
QCoro::Task<std::invoke_result_t<F &>> onWorker(F work)
{
    using Value = std::invoke_result_t<F &>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    const Completer<std::shared_ptr<Outcome>> done;
    QThreadPool::globalInstance()->start([done, work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Handed back to the application's thread; the waiter resumes there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, outcome] { done.complete(outcome); }, Qt::QueuedConnection);
    });
    const std::shared_ptr<Outcome> outcome = co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

}  // namespace toolkit
