#pragma once
// The generation of something that newer work replaces (a game, a review, a conversation): take a
// token before a wait and ask after it whether the token went stale, that is whether the thing
// was replaced meanwhile. A token keeps the count alive by itself, so it can be asked after its
// owner is gone (it is stale then); the owner's liveness still has to be checked before touching
// it.

#include <cstdint>
#include <memory>

namespace toolkit {

class Generation {
public:
    class Token {
    public:
        // A token taken of nothing yet: stale until one taken of a generation replaces it.
        Token() = default;
        // Whether the generation moved on since the token was taken.
        bool stale() const { return !count_ || *count_ != value_; }

    private:
        friend class Generation;
        Token(std::shared_ptr<const std::uint64_t> count, std::uint64_t value) : count_(std::move(count)), value_(value)
        {}
        std::shared_ptr<const std::uint64_t> count_;
        std::uint64_t value_ = 0;
    };

    Generation() = default;
    Generation(const Generation &) = delete;
    Generation &operator=(const Generation &) = delete;
    // Every token taken so far goes stale with the owner.
    ~Generation() { ++*count_; }

    Token take() const { return Token(count_, *count_); }
    // What was begun before is stale from now on.
    void advance() { ++*count_; }
    // Advances, and answers the token of what begins now.
    Token next()
    {
        advance();
        return take();
    }

private:
    std::shared_ptr<std::uint64_t> count_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace toolkit
