#pragma once
// A first-in-first-out asynchronous lock over the engine's position. Every sequence that moves the
// position the engine holds (replays, the AI's move, analyses that undo and replay, review syncing)
// holds a lease for its whole length, so two such sequences never interleave their commands.
// Not re-entrant: code running under a lease calls the "...Leased" forms, never acquire() again.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

class EngineLeaseQueue {
    struct State {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiters;
    };

public:
    // Held while alive; moving it hands the lease on; destroying it passes it to the next waiter.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Lease(Lease &&other) noexcept : state_(std::exchange(other.state_, {})) {}
        Lease &operator=(Lease &&other) noexcept
        {
            if (this != &other) {
                release();
                state_ = std::exchange(other.state_, {});
            }
            return *this;
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { release(); }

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
            // The lease passes straight to the oldest waiter; it stays held meanwhile.
            auto next = state->waiters.front();
            state->waiters.pop_front();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); },
                                      Qt::QueuedConnection);
        }

    private:
        std::shared_ptr<State> state_;
    };

    EngineLeaseQueue() : state_(std::make_shared<State>()) {}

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
            Lease await_resume() { return Lease(state); }
        };
        return Awaiter{state_};
    }

private:
    std::shared_ptr<State> state_;
};
