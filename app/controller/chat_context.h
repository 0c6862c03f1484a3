#pragma once
// What the coach's chat sends with every question, read from the game controller: the board
// context (always) and, once the controller's analyses allow it, the brief of a question.

#include "controller/game_controller.h"

#include <QString>

namespace chatcontext {

// The game, the screen's state and the recent moves and events, as the language model reads them.
QString boardContext(const GameController &controller);

}  // namespace chatcontext
