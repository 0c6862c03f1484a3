#pragma once
// Pure helpers of the game controller: result sentences, stone labels, the label-mode file's
// text and the record replay. No controller state; tested by tables.

#include "controller/game_types.h"
#include "core/go_game.h"
#include "core/sgf.h"

#include <QString>

#include <exception>
#include <optional>
#include <unordered_set>
#include <vector>

namespace game_texts {

// The text of an engine job's failure: the engine's own form for GoEngineException, else the message.
QString failureText(const std::exception_ptr &failure);

// "黑棋" or "白棋".
QString colorWord(Stone color);

// The winner of an ended game, the one rule that the sentence, the record's result and the cloud's
// win or loss follow: after a resignation the other colour; else the judgement's Black lead, where
// 0 is Black's; else the area count less komi, where a level count is White's (the sentences of
// the result keep those two ties as they read).
Stone winner(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead, const ScoreResult &area);

// The result sentence: a resignation, else the judgement's Black lead, else the area count.
QString resultSentence(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead,
                       const ScoreResult &area);

// The same result in SGF's own form, which other Go programs read: "B+R", "W+R", "B+3.5", "W+12",
// and "B+0" or "W+0" for a margin that rounds to 0, naming the winner the sentence names.
QString sgfResult(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead, const ScoreResult &area);

// The readable form of a record's result property ("B+R" -> "黑棋中盘胜"); other texts unchanged.
std::optional<QString> prettyResult(const std::optional<QString> &result);

// The stone-label mode named exactly by the trimmed text, none for any other text.
StoneLabelMode stoneLabelModeFromText(const QString &text);

// Coordinate labels of every stone on the board, row by row from the top-left.
std::vector<LabelMark> coordinateLabels(const GoBoard &board, const std::unordered_set<Point> &exclude);

// Move numbers of the first `count` moves (passes take a number too); a later move at a point
// replaces the earlier number but keeps its place. Points now empty or excluded get no label.
std::vector<LabelMark> moveNumberLabels(const GoBoard &board, const std::vector<Move> &moves, std::size_t count,
                                        const std::unordered_set<Point> &exclude);

// The most moves a record may hold: far beyond any game played, far below what would lock the
// screen and the engines for minutes.
inline constexpr size_t kMaxRecordMoves = 3000;

// Why a record cannot become a game here, or none: board sizes outside 2..19, boards with two
// different sides, more than kMaxRecordMoves moves.
std::optional<QString> unplayableRecordReason(const SgfGame &record);

// A game built from a record: set-up stones on the board (off-board ones skipped) committed with
// the first mover, then every move in its recorded colour; moves the board refuses are skipped.
// The record must be playable (unplayableRecordReason gives none).
GoGame replayRecord(const SgfGame &record, int size, double komi);

// The moves of a record that the board refuses when it is replayed (replayRecord skips them).
struct RefusedMoves {
    int count = 0;
    int first = 0;  // the number (from 1) of the first one; 0 without any
};
RefusedMoves refusedRecordMoves(const SgfGame &record);
// The toast after a record was opened: "已载入棋谱", and a word on the moves that were left out.
QString recordLoadedText(const RefusedMoves &refused);

// The captures of each colour over a game's moves: (by Black, by White).
std::pair<int, int> capturedCounts(const std::vector<Move> &moves);

}  // namespace game_texts
