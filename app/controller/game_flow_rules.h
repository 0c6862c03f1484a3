#pragma once
// The decisions and texts of the game-flow dialogs: the AI judgement's dialog and wording, the
// result dialog's detail line, who won, when a game record is uploaded, the review summary's
// figures and the suggested name of a saved game. Pure functions.

#include "core/go_board.h"
#include "core/go_game.h"
#include "engine/engine_types.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace game_flow_rules {

// A judgement this clear ends the game when the player accepts it; otherwise the game is undecided.
bool judgementDecisive(double blackWinrate);

// "黑棋" when Black leads (a lead of 0 included), else "白棋".
QString judgementLeader(double blackLead);
// The decisive dialog's large line: "黑棋 领先约 3.5 目".
QString judgementHeadline(const BoardEval &eval);
// Its small line: "黑棋胜率约 91%".
QString judgementWinrateLine(const BoardEval &eval);
// The "胜负未定" dialog's text, with the leader's own win rate.
QString undecidedText(const BoardEval &eval);

// The result dialog's detail line: "认输结束" after a resignation, else the engine's count when
// there is one, else the area count.
QString resultDetail(bool resigned, const std::optional<BoardEval> &judgement, const ScoreResult &score);

// Whether the human won: none outside play against the AI. The winner is the one the result
// sentence names (game_texts::winner).
std::optional<bool> humanWon(bool vsAI, Stone humanColor, std::optional<Stone> resignedColor,
                             const std::optional<BoardEval> &judgement, const ScoreResult &score);

// Whether a game is uploaded now: never without moves; a finished game always; an unfinished one
// only when it is the player's own (not a loaded record), has at least 12 moves and was not
// uploaded yet.
struct UploadCase {
    bool finished = true;
    int moves = 0;
    bool isRecord = false;
    bool alreadyUploaded = false;
};
bool shouldUpload(const UploadCase &c);
// The result of an unfinished game: "未下完（第 37 手）".
QString unfinishedResult(int moves);

// The review's figures over the focus colour's analysed moves (move numbers above 0).
struct ReviewSummary {
    double avgLoss = 0;
    int blunderCount = 0;
    int mistakeCount = 0;  // blunders included
};
// By the review's thresholds (review_rules::lossSeverity); a blunder is a mistake too. Unlike the
// review's list, passes count: the summary takes every analysed move of the focus colour.
bool isBlunder(const MoveAnalysis &a);
bool isMistake(const MoveAnalysis &a);
std::optional<ReviewSummary> reviewSummary(const std::vector<MoveAnalysis> &analyses, Stone focus);

// "对局_2026-03-07-21-05.sgf" for a local time of 2026-03-07 21:05.
QString saveFileName(const QDateTime &localTime);

}  // namespace game_flow_rules
