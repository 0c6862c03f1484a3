#pragma once
// What the coach's chat sends with every question, read from the game controller: the board
// context (always) and the brief of a question (engine facts gathered for it).

#include "controller/game_controller.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace chatcontext {

// The game, the screen's state and the recent moves and events, as the language model reads them.
QString boardContext(const GameController &controller);

// Shows a progress text while a brief is gathered; an empty text clears it.
using Hint = std::function<void(const QString &)>;

// The engine facts for this question: zones and groups, the engine's candidates, trials of the
// points the question names, the game's review and its worst move when the question asks about
// the game, the latest moves and the timeline. None when the analysis fails or has no ownership
// map. The hint is cleared on every way out.
QCoro::Task<std::optional<QString>> brief(GameController &controller, QString question, Hint hint);

// Trials of the (at most two) points the question names; "" when it names none.
QCoro::Task<QString> whatIf(GameController &controller, QString question, Hint hint);

}  // namespace chatcontext
