#pragma once
// How the review judges the moves of a game from the whole-game analysis: which side's play
// counts, which moves are bad and how badly, and the short texts that go with them. Pure
// functions over the engine's records, shared by the review panel and its chart.

#include "core/go_board.h"
#include "engine/engine_types.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace review_rules {

// A mistake ("失误") loses the mover at least 0.05 of win rate and 2 points, a blunder ("恶手")
// at least 0.10 and 4 points; both bounds inclusive. The one place these thresholds are written:
// the review panel and chart, the coach's fact sheets (FactSheets::lossGrade and worstMoveIndex) and the summary an
// uploaded record carries (game_flow_rules::reviewSummary) all ask here.
enum class LossSeverity { none, mistake, blunder };
LossSeverity lossSeverity(double winrateLoss, double scoreLoss);

// Whether the move counts for the review: always without a focus colour, else only the focus
// colour's own moves.
bool inFocus(const MoveAnalysis &entry, std::optional<Stone> focus);

// The severity of an entry as the review shows it: none for the start position and for passes,
// and for moves out of focus.
LossSeverity severityInReview(const MoveAnalysis &entry, std::optional<Stone> focus);

struct BadMove {
    std::size_t index = 0;  // into the analyses
    LossSeverity severity = LossSeverity::mistake;
};
// The bad moves of the focus colour, in the order of the analyses.
std::vector<BadMove> badMoves(const std::vector<MoveAnalysis> &analyses, std::optional<Stone> focus);

// "-12% · 亏 5.3 目": the win-rate loss in whole per cent, the score loss with one decimal below
// 9.95 and none from there on.
QString lossLabel(double winrateLoss, double scoreLoss);

// The mover's win-rate change at review position i in percentage points (after minus before,
// from the mover's side); 0 at the start and for a position past the analyses.
double deltaPct(const std::vector<MoveAnalysis> &analyses, int i);

}  // namespace review_rules
