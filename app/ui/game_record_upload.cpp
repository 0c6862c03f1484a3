/*
 * Builds upload records from the controller's state and decides whether a game deserves one; it
 * neither sends anything nor changes the controller. gameRecord() describes the game itself and
 * asks humanWon() for the winner once it is finished, while reviewSummary() condenses the move
 * analyses of one side.
 */
#include "ui/game_record_upload.h"

#include "controller/game_controller.h"

namespace record_upload {

namespace {

QString colourName(Stone stone) { return stone == Stone::white ? QStringLiteral("white") : QStringLiteral("black"); }

}  // namespace

// Empty unless the game is against the AI, since otherwise no single side is the human's.
std::optional<bool> humanWon(const GameController &c)
{
    if (c.mode != GameMode::vsAI)
        return std::nullopt;
    // A resignation decides the game whatever the board says.
    if (c.resignedColor)
        return *c.resignedColor != c.humanColor;
    double blackMargin = 0;
    // A judge's result takes precedence over the plain count.
    if (c.judgeResult) {
        blackMargin = c.judgeResult->blackLead;
    } else {
        const ScoreResult score = c.score();
        // Komi goes to White: 184 against 177 with komi 7.5 gives -0.5, a win for White.
        blackMargin = score.black - (score.white + score.komi);
    }
    // A margin of exactly 0 counts as White's win.
    const bool blackWon = blackMargin > 0;
    return blackWon == (c.humanColor == Stone::black);
}

bool shouldUpload(const GameController &c, bool finished, bool alreadyUploaded)
{
    const size_t moves = c.game->moves().size();
    if (moves == 0)
        return false;
    // A finished game qualifies even if it was uploaded before. An unfinished one needs 12 moves,
    // must not be a loaded record and is taken once.
    return finished || (!c.isRecord && moves >= 12 && !alreadyUploaded);
}

GameRecordUpload gameRecord(const GameController &c, bool finished, std::optional<qint64> id)
{
    const int moves = int(c.game->moves().size());
    GameRecordUpload record;
    record.boardSize = c.size;
    record.komi = c.komi;
    record.moveCount = moves;
    record.id = id;
    // In other modes the human and AI fields keep their defaults.
    if (c.mode == GameMode::vsAI) {
        record.humanColor = colourName(c.humanColor);
        record.aiRank = c.rank.profile;
        record.aiRankLabel = c.rank.label;
    }
    if (finished) {
        record.result = c.resultText();
        record.humanWon = humanWon(c);
    } else {
        record.result = QStringLiteral("未下完（第 %1 手）").arg(moves);
    }
    record.sgf = c.exportSgf();
    return record;
}

std::optional<GameRecordUpload> reviewSummary(const GameController &c, std::optional<qint64> id)
{
    // The side under review: the chosen one for a record, the human's against the AI, otherwise
    // none and so no summary.
    std::optional<Stone> focus;
    if (c.isRecord)
        focus = c.reviewFocus;
    else if (c.mode == GameMode::vsAI)
        focus = c.humanColor;
    if (!id || !focus || c.analyses.empty())
        return std::nullopt;
    int counted = 0;
    int blunders = 0;
    int mistakes = 0;
    double loss = 0;
    for (const MoveAnalysis &analysis : c.analyses) {
        // Skips the other side's moves and entries not tied to a move, such as number 0.
        if (analysis.moveNumber <= 0 || analysis.color != focus)
            continue;
        ++counted;
        loss += analysis.winrateLoss;
        // Both limits must be reached. Losses of 0.12 and 5.0 count as a blunder and also as a
        // mistake; 0.12 and 3.0 only as a mistake.
        if (analysis.winrateLoss >= 0.10 && analysis.scoreLoss >= 4.0)
            ++blunders;
        if (analysis.winrateLoss >= 0.05 && analysis.scoreLoss >= 2.0)
            ++mistakes;
    }
    // Also protects the division below from zero.
    if (counted == 0)
        return std::nullopt;
    GameRecordUpload summary;
    summary.boardSize = c.size;
    summary.komi = c.komi;
    summary.humanColor = colourName(*focus);
    summary.id = id;
    summary.moveCount = int(c.game->moves().size());
    summary.blunderCount = blunders;
    summary.mistakeCount = mistakes;
    summary.avgLoss = loss / counted;
    return summary;
}

}  // namespace record_upload
