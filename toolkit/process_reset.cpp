#include "toolkit/process_reset.h"

#include <vector>

namespace toolkit {

namespace {

// Made on first use: registrations run from other files' static initialisers, in any order.
std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> registered;
    return registered;
}

}  // namespace

bool onProcessReset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
    return true;
}

void resetProcessState()
{
    // By index: a reset may make a singleton that registers a reset of its own.
    for (std::size_t i = 0; i < resets().size(); ++i) {
        const std::function<void()> reset = resets()[i];  // a copy: registering may move the stored one
        reset();
    }
}

}  // namespace toolkit
