#pragma once
// A first-in-first-out asynchronous lock: `co_await lock.acquire()` gives a guard that holds the
// lock while it lives; waiters get it in the order they asked. Not re-entrant. A waiter is resumed
// through a queued call, so the code that releases the lock finishes its own step first.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace toolkit {

class FifoLock {
    struct State {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiters;
    };

public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Guard(Guard &&other) noexcept : state_(std::exchange(other.state_, {})) {}
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                state_ = std::exchange(other.state_, {});
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        bool holds() const { return state_ != nullptr; }
        void release()
        {
            auto state = std::exchange(state_, {});
            if (!state)
                return;
            if (state->waiters.empty()) {
                state->held = false;
                return;
            }
            // The lock passes straight to the oldest waiter and stays held meanwhile.
            auto next = state->waiters.front();
            state->waiters.pop_front();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
        }

    private:
        std::shared_ptr<State> state_;
    };

    FifoLock() : state_(std::make_shared<State>()) {}

    bool isHeld() const { return state_->held; }
    int waiting() const { return int(state_->waiters.size()); }

    auto acquire()
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() noexcept
            {
                if (state->held)
                    return false;
                state->held = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            Guard await_resume() { return Guard(state); }
        };
        return Awaiter{state_};
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace toolkit
