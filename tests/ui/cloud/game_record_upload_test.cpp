// The cloud record of the current game: when it is uploaded, what it carries, and the review
// summary of the focus colour.

#include "controller/game_controller.h"
#include "support/game_controller_test_access.h"
#include "ui/cloud/game_record_upload.h"

#include <gtest/gtest.h>

namespace {

void play(GameController &c, int moves)
{
    for (int i = 0; i < moves; ++i)
        c.game->playMove(i % 19, i / 19);
}

MoveAnalysis analysed(int number, Stone colour, double winrateLoss, double scoreLoss)
{
    MoveAnalysis a;
    a.moveNumber = number;
    a.color = colour;
    a.winrateLoss = winrateLoss;
    a.scoreLoss = scoreLoss;
    return a;
}

}  // namespace

TEST(RecordUpload, UnfinishedGamesGoUpOnceFromTwelveMovesAndNeverAsLoadedRecords)
{
    GameController c;
    EXPECT_FALSE(record_upload::shouldUpload(c, true, false));  // no moves: never
    play(c, 11);
    EXPECT_TRUE(record_upload::shouldUpload(c, true, true));
    EXPECT_FALSE(record_upload::shouldUpload(c, false, false));
    c.game->playMove(11, 5);
    EXPECT_TRUE(record_upload::shouldUpload(c, false, false));
    EXPECT_FALSE(record_upload::shouldUpload(c, false, true));
    testsupport::arrangeGame(c).isRecord = true;
    EXPECT_FALSE(record_upload::shouldUpload(c, false, false));

    const GameRecordUpload unfinished = record_upload::gameRecord(c, false, 42);
    EXPECT_EQ(unfinished.result, "未下完（第 12 手）");
    EXPECT_EQ(unfinished.id, 42);
    EXPECT_EQ(unfinished.moveCount, 12);
    EXPECT_FALSE(unfinished.humanWon);
    EXPECT_EQ(unfinished.humanColor, "black");
    EXPECT_EQ(unfinished.aiRankLabel, c.rank.label);
    c.mode = GameMode::freePlay;
    EXPECT_FALSE(record_upload::gameRecord(c, true, std::nullopt).humanColor);
    EXPECT_FALSE(record_upload::humanWon(c));
}

TEST(RecordUpload, AResignationDecidesWhoWon)
{
    GameController c;
    GameState &game = testsupport::arrangeGame(c);
    game.humanColor = Stone::white;
    game.resignedColor = Stone::black;
    EXPECT_EQ(record_upload::humanWon(c), true);
    game.resignedColor = Stone::white;
    EXPECT_EQ(record_upload::humanWon(c), false);
    game.resignedColor.reset();
    game.judgeResult =
        BoardEval{.blackWinrate = 0.5, .blackLead = 0.0, .ownership = {}};  // a lead of exactly 0 is White's
    EXPECT_EQ(record_upload::humanWon(c), true);
}

TEST(RecordUpload, ReviewSummaryCountsOnlyTheFocusColour)
{
    GameController c;
    play(c, 4);
    c.analyses = {analysed(0, Stone::black, 0.5, 9), analysed(1, Stone::black, 0.12, 5),
                  analysed(2, Stone::white, 0.3, 9), analysed(3, Stone::black, 0.06, 2),
                  analysed(5, Stone::black, 0.06, 1.9)};
    EXPECT_FALSE(record_upload::reviewSummary(c, std::nullopt));  // no record id: nothing
    const auto summary = record_upload::reviewSummary(c, 9);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->blunderCount, 1);
    EXPECT_EQ(summary->mistakeCount, 2);  // blunders included
    EXPECT_NEAR(*summary->avgLoss, (0.12 + 0.06 + 0.06) / 3, 1e-12);
    EXPECT_EQ(summary->humanColor, "black");
    EXPECT_FALSE(summary->sgf);
    testsupport::arrangeGame(c).humanColor = Stone::white;
    c.analyses = {analysed(1, Stone::black, 0.2, 8)};
    EXPECT_FALSE(record_upload::reviewSummary(c, 9));  // no move of the focus colour
}
