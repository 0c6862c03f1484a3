#pragma once
// The game core's one exception type.

#include <stdexcept>

// The one exception type of the game core; what() is the user-facing (Chinese) message.
class CoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
