/*
 * Fills a GameRecordUpload from the controller in two shapes: the whole record of a game, or just
 * the figures of its review. Who won, whether a game qualifies and how losses are counted is
 * decided in game_flow_rules; the code here gathers the arguments and copies the answers. Nothing
 * is kept between calls, so the caller holds the record's id and hands it in each time.
 */
#include "ui/cloud/game_record_upload.h"

#include "controller/game_controller.h"
#include "controller/game_flow_rules.h"

namespace record_upload {

namespace {

// Anything other than white comes out as "black".
QString colourName(Stone stone)
{
    return stone == Stone::white ? QStringLiteral("white") : QStringLiteral("black");
}

}  // namespace

std::optional<bool> humanWon(const GameController &c)
{
    return game_flow_rules::humanWon(c.mode() == GameMode::vsAI, c.humanColor(), c.resignedColor(), c.judgeResult(),
                                     c.score());
}

bool shouldUpload(const GameController &c, bool finished, bool alreadyUploaded)
{
    return game_flow_rules::shouldUpload({.finished = finished,
                                          .moves = int(c.game()->moves().size()),
                                          .isRecord = c.isRecord(),
                                          .alreadyUploaded = alreadyUploaded});
}

GameRecordUpload gameRecord(GameController &c, bool finished, std::optional<qint64> id)
{
    const int moves = int(c.game()->moves().size());
    GameRecordUpload record;
    record.boardSize = c.size();
    record.komi = c.komi();
    record.moveCount = moves;
    record.id = id;
    // Outside vsAI the colour and rank fields keep their defaults; in vsAI the rank is still left
    // out when no played rank is known.
    if (c.mode() == GameMode::vsAI) {
        record.humanColor = colourName(c.humanColor());
        if (const std::optional<HumanRank> played = c.playedRank()) {
            record.aiRank = played->profile;
            record.aiRankLabel = played->label;
        }
    }
    if (finished) {
        record.result = c.resultText();
        record.humanWon = humanWon(c);
    } else {
        // An unfinished game gets its result from the move count alone, and humanWon stays unset.
        record.result = game_flow_rules::unfinishedResult(moves);
    }
    record.sgf = c.exportSgf();
    record.gameKey = c.ensureRecordKey();
    return record;
}

std::optional<GameRecordUpload> reviewSummary(const GameController &c, std::optional<qint64> id)
{
    // A loaded record takes its review focus whatever the mode. A game that is neither a record
    // nor vsAI leaves this empty and gets no summary.
    std::optional<Stone> focus;
    if (c.isRecord())
        focus = c.reviewFocus();
    else if (c.mode() == GameMode::vsAI)
        focus = c.humanColor();
    if (!id || !focus)
        return std::nullopt;
    const std::optional<game_flow_rules::ReviewSummary> figures = game_flow_rules::reviewSummary(c.analyses(), *focus);
    if (!figures)
        return std::nullopt;
    GameRecordUpload summary;
    summary.boardSize = c.size();
    summary.komi = c.komi();
    summary.humanColor = colourName(*focus);
    summary.id = id;
    summary.moveCount = int(c.game()->moves().size());
    summary.blunderCount = figures->blunderCount;
    summary.mistakeCount = figures->mistakeCount;
    summary.avgLoss = figures->avgLoss;
    return summary;
}

}  // namespace record_upload
