#pragma once
// Arranges the controller's game and review state directly, for the few tests that need a state
// no public operation reaches without a running engine (a count, a resignation's colour on a bare
// controller). Everything else is arranged through the controller's operations.

#include "controller/game_controller.h"

struct GameControllerTestAccess {
    static GameState &game(GameController &c) { return c.state_; }
    static ReviewState &review(GameController &c) { return c.review_; }
};

namespace testsupport {

inline GameState &arrangeGame(GameController &c)
{
    return GameControllerTestAccess::game(c);
}
inline ReviewState &arrangeReview(GameController &c)
{
    return GameControllerTestAccess::review(c);
}

}  // namespace testsupport
