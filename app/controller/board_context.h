#pragma once
// What the coach's chat sends with every question, read from the game controller: the board
// context (the brief of a question is gathered by the chat panel, ui/chat/question_brief.h).

#include "controller/game_controller.h"

#include <QString>

namespace chat_context {

// The game, the screen's state and the recent moves and events, as the language model reads them.
QString boardContext(const GameController &controller);

}  // namespace chat_context
