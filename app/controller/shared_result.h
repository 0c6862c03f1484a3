#pragma once
// A one-shot result that any number of coroutines can co_await: a shared engine start, the end of
// a background job. The first complete() wins. Waiters are resumed through a queued call, so the
// code that completes it finishes its own step before anyone else runs.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class SharedResult {
public:
    SharedResult() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->value.has_value(); }

    void complete(T value) const
    {
        if (state_->value)
            return;
        state_->value = std::move(value);
        auto waiters = std::exchange(state_->waiters, {});
        for (auto waiter : waiters)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            T await_resume() { return *state->value; }
        };
        return Awaiter{state_};
    }

    friend bool operator==(const SharedResult &a, const SharedResult &b) { return a.state_ == b.state_; }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state_;
};

// Completed when a piece of work ends, whatever its outcome.
using CompletionSignal = SharedResult<bool>;
