#pragma once
// Pure helpers of the controller's analyses: the keys under which per-move results are stored,
// the position key of the deep-analysis cache, the entries of a whole-game analysis with the
// mover's losses, and how far a live review still matches the game.

#include "core/go_board.h"
#include "core/go_game.h"
#include "engine/engine_types.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace analysis_math {

// Per move: colour index (1 black, 2 white), x, "," and y (-1,-1 for a pass); moves joined by
// ";". Black on (3, 15) then a White pass: "13,15;2-1,-1".
QString moveSig(std::span<const Move> moves);

// n, ":" and the signature of the first n moves ("2:13,15;2-1,-1"). n is clamped to the moves.
QString prefixKey(std::span<const Move> moves, int n);

// The colour to move and the stone on every point of a size x size board, row by row from the
// top: key = key * 31 + stone index. Computed in unsigned 64-bit arithmetic, where wrapping is
// defined, then taken as signed. Points beyond the board read as empty.
std::int64_t boardKey(const GoBoard &board, Stone toMove, int size);

// The start entry (move 0): the evaluation's values, or 0.5 and 0 without one; no losses.
MoveAnalysis startEntry(const std::optional<BoardEval> &eval);

// The entry of move `moveNumber` after `previous`. Win-rate loss = (previous - now) x s clamped to
// 0..1, score loss = (previous - now) x s, 0 when negative, with s = +1 for Black and -1 for
// White. Without an evaluation the entry repeats the previous values (no loss).
MoveAnalysis moveEntry(const MoveAnalysis &previous, int moveNumber, const Move &move,
                       const std::optional<BoardEval> &eval);

// Same colour, and both passes or the same point.
bool sameMove(const Move &a, const Move &b);

// How many leading moves of `game` a live review over `covered` (with `entries` entries, the
// start entry included) still describes: the agreeing prefix when the review has more entries
// than that, else 0.
int alignedPrefix(std::span<const Move> covered, std::span<const Move> game, int entries);

// The final count's lead for Black: the engine's, unless no position on this board can give it
// (under area rules Black's lead lies within -(size² + komi) .. size² - komi; a value outside
// that, or not a number, is a faulty answer); then the game's own area count.
double finalLead(double engineLead, const GoGame &game);

}  // namespace analysis_math
