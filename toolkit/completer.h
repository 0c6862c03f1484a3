#pragma once
// A one-shot value that a coroutine can co_await: the bridge from a callback (a channel reply,
// a dialog's close) to a sequence of co_await. The first complete() wins; later ones are ignored.
// The waiter is resumed inline, inside complete().

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace toolkit {

template <typename T>
class Completer {
public:
    Completer() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->value.has_value(); }

    void complete(T value) const
    {
        if (state_->value)
            return;
        state_->value = std::move(value);
        if (auto waiter = std::exchange(state_->waiter, {}))
            waiter.resume();
    }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
            T await_resume() { return *state->value; }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_;
};

}  // namespace toolkit
