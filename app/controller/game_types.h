#pragma once
// The controller's enumerations and small records: values the game screen, the board painter and
// the coach read from GameController.

#include "core/go_board.h"

#include <QString>

#include <vector>

// In vsAI the human plays humanColor and the AI the other colour; in freePlay the user plays both.
enum class GameMode { freePlay, vsAI };

// Which labels are drawn on stones.
enum class StoneLabelMode { none, moveNumber, coordinate };

// The bare value name ("none", "moveNumber", "coordinate"): the content of the "stone_labels" file.
QString nameOf(StoneLabelMode mode);

// One label drawn on a stone.
struct LabelMark {
    Point point;
    QString text;

    friend bool operator==(const LabelMark &, const LabelMark &) = default;
};

// One move number drawn on a stone (set-up, trial and review-trial numbering).
struct MoveNumberMark {
    Point point;
    int step = 0;

    friend bool operator==(const MoveNumberMark &, const MoveNumberMark &) = default;
};

// One suggestion marker kept on the board for a chat card.
struct PinnedSuggestion {
    int order = 0;
    Point point;

    friend bool operator==(const PinnedSuggestion &, const PinnedSuggestion &) = default;
};

// One line of the coach's event log; moveAt is the game's number of moves when it was logged.
struct CoachEvent {
    int moveAt = 0;
    QString text;

    friend bool operator==(const CoachEvent &, const CoachEvent &) = default;
};

// One engine candidate at a review position with its line (the candidate itself first).
struct VariationCandidate {
    Stone first = Stone::black;
    int order = 0;
    Point point;
    std::vector<Point> pv;

    friend bool operator==(const VariationCandidate &, const VariationCandidate &) = default;
};

// One stone of a shown variation with the number printed on it.
struct NumberedStone {
    Stone color = Stone::black;
    Point point;
    int step = 0;

    friend bool operator==(const NumberedStone &, const NumberedStone &) = default;
};
