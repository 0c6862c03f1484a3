/*
 * Drives a GoGame through plays, passes, undo and set-up edits, then checks what each step leaves
 * on the board, in the record, in the side to move and in the position epoch. Every test builds
 * its own game, so nothing carries over between them, and koGame supplies the position the ko
 * tests start from. Plays are checked through the returned MoveResult, whose message is compared
 * word for word when a play is refused. Set-up stones take effect as a new start only once
 * commitSetup has run.
 */
#include "ascii_board.h"
#include "core/core_error.h"
#include "core/go_game.h"

#include <gtest/gtest.h>

namespace {

// A ko on the left edge of a 9-line board: Black's play at (2,1) takes (1,1).
GoGame koGame()
{
    GoGame game(9, 7.5);
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {1, 2}})
        game.setupStone(x, y, Stone::black);
    for (auto [x, y] : {std::pair{2, 0}, {3, 1}, {2, 2}, {1, 1}})
        game.setupStone(x, y, Stone::white);
    // Committing after the stones are down gives Black the move, which the tests rely on when they
    // play (2,1) without naming a colour. White's stone at (1,1) then has (2,1) as its last
    // liberty.
    game.commitSetup(Stone::black);
    return game;
}

TEST(GoGame, NewGame)
{
    const GoGame game(13, 6.5);
    EXPECT_EQ(game.size(), 13);
    EXPECT_EQ(game.komi(), 6.5);
    EXPECT_EQ(game.toPlay(), Stone::black);
    EXPECT_TRUE(game.moves().empty());
    EXPECT_FALSE(game.canUndo());
    EXPECT_FALSE(game.hasSetup());
    EXPECT_EQ(game.positionEpoch(), 0);
    EXPECT_EQ(game.board().stoneCount(), 0);
    EXPECT_THROW(GoGame(25, 7.5), CoreError);
}

TEST(GoGame, MovesAlternateAndRecordCaptures)
{
    GoGame game(9, 7.5);
    ASSERT_TRUE(game.playMove(1, 0).ok);  // B
    ASSERT_TRUE(game.playMove(0, 0).ok);  // W in the corner
    ASSERT_TRUE(game.playMove(0, 1).ok);  // B takes it
    ASSERT_EQ(game.moves().size(), 3u);
    EXPECT_EQ(game.moves()[1], (Move{Stone::white, Point{0, 0}, {}}));
    // The corner stone has only two neighbours, (1,0) and (0,1), so this play takes its last
    // liberty. The captured point is stored with the move.
    EXPECT_EQ(game.moves()[2], (Move{Stone::black, Point{0, 1}, {{0, 0}}}));
    EXPECT_EQ(game.toPlay(), Stone::white);

    const std::vector<Move> history = game.history();
    game.pass();
    EXPECT_EQ(history.size(), 3u);  // a fixed copy

    // Takes back the pass, so that the next undo reaches the capture. The record goes from 4 moves
    // to 3, then to 2.
    game.undo();
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.board().stoneAt(0, 0), Stone::white);  // the captured stone is back
    EXPECT_EQ(game.toPlay(), Stone::black);
    EXPECT_EQ(game.moves().size(), 2u);
}

TEST(GoGame, RefusedPlayChangesNothing)
{
    GoGame game(9, 7.5);
    ASSERT_TRUE(game.playMove(4, 4).ok);
    // A copy, so that the comparison after the refused play is against the earlier state and not
    // the live board.
    const GoBoard board = game.board();
    const MoveResult r = game.playMove(4, 4);
    EXPECT_EQ(r.message, "该点已有子");
    EXPECT_EQ(game.moves().size(), 1u);
    EXPECT_EQ(game.toPlay(), Stone::white);
    EXPECT_EQ(game.board(), board);
    ASSERT_TRUE(game.undo());
    EXPECT_FALSE(game.canUndo());  // the refusal left no snapshot behind
}

TEST(GoGame, TwoPassesEndPlayAndUndoReopensIt)
{
    GoGame game(9, 7.5);
    game.pass();
    game.pass();
    EXPECT_EQ(game.consecutivePasses(), 2);
    // A third pass is dropped without an error: the record stays at two moves.
    game.pass();
    EXPECT_EQ(game.moves().size(), 2u);
    const MoveResult r = game.playMove(3, 3);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "对局已结束");
    EXPECT_EQ(game.board().stoneCount(), 0);

    // Removes only the second pass. Black's first pass still stands, so the count is 1 and White
    // is to move; a stone then sets the count back to 0.
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.consecutivePasses(), 1);
    EXPECT_EQ(game.toPlay(), Stone::white);
    EXPECT_TRUE(game.playMove(3, 3).ok);
    EXPECT_EQ(game.consecutivePasses(), 0);
    EXPECT_EQ(game.moves().back(), (Move{Stone::white, Point{3, 3}, {}}));
}

TEST(GoGame, PassLiftsTheKoAndUndoBringsItBack)
{
    GoGame game = koGame();
    ASSERT_TRUE(game.playMove(2, 1).ok);
    EXPECT_EQ(game.playMove(1, 1).message, "打劫禁着点");
    game.pass();  // White
    game.pass();  // Black
    // Removes Black's pass but leaves White's, so the ban is still lifted. The second undo removes
    // White's pass and must restore the ko point along with the stones.
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.board().koPoint(), std::nullopt);
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.board().koPoint(), (Point{1, 1}));
    EXPECT_EQ(game.toPlay(), Stone::white);

    // Without the ban Black may fill the ko point itself after White's pass.
    game.pass();
    EXPECT_TRUE(game.playMove(1, 1).ok);
}

TEST(GoGame, GivenColoursReplayRecordsThatDoNotAlternate)
{
    GoGame game(9, 7.5);
    ASSERT_TRUE(game.playMove(2, 2, Stone::black).ok);
    ASSERT_TRUE(game.playMove(6, 6, Stone::black).ok);  // handicap stones given as moves
    EXPECT_EQ(game.toPlay(), Stone::white);
    game.pass(Stone::white);
    EXPECT_EQ(game.toPlay(), Stone::black);
    // White plays out of turn here. The side to move follows from the colour just played, not from
    // flipping the previous side, so Black is to move both before and after.
    ASSERT_TRUE(game.playMove(4, 4, Stone::white).ok);
    EXPECT_EQ(game.toPlay(), Stone::black);
    EXPECT_EQ(game.moves()[1].color, Stone::black);
    EXPECT_EQ(game.moves()[2], (Move{Stone::white, std::nullopt, {}}));
    EXPECT_EQ(game.moves()[3].color, Stone::white);
    ASSERT_TRUE(game.undo());
    EXPECT_EQ(game.toPlay(), Stone::black);

    GoGame whiteFirst(9, 7.5);
    ASSERT_TRUE(whiteFirst.playMove(3, 3, Stone::white).ok);
    EXPECT_EQ(whiteFirst.board().stoneAt(3, 3), Stone::white);
    EXPECT_EQ(whiteFirst.toPlay(), Stone::black);
    // Stone::empty is no colour to play with: a play reports it in the message, a pass is ignored,
    // and the record keeps its single move.
    EXPECT_EQ(whiteFirst.playMove(4, 4, Stone::empty).message, "落子颜色不能为空");
    whiteFirst.pass(Stone::empty);
    EXPECT_EQ(whiteFirst.moves().size(), 1u);
}

TEST(GoGame, CommitSetupRemovesDeadStonesAndStartsTheRecord)
{
    GoGame game(9, 7.5);
    // This move comes before the set-up; committing turns its stone into a set-up stone and
    // empties the record.
    ASSERT_TRUE(game.playMove(8, 8).ok);
    // These four stones fill every liberty of (1,1). The black stone put there next stays until
    // the commit, which removes it and returns its point.
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}})
        game.setupStone(x, y, Stone::white);
    game.setupStone(1, 1, Stone::black);
    game.setupStone(5, 5, Stone::black);
    const std::vector<Point> dead = game.commitSetup(Stone::white);
    EXPECT_EQ(dead, (std::vector<Point>{{1, 1}}));
    EXPECT_EQ(game.board().stoneAt(1, 1), Stone::empty);
    // The stones are listed row by row, not in the order they were placed, so the one played first
    // at (8,8) comes last.
    EXPECT_EQ(game.setup(), (std::vector<PlacedStone>{{Stone::white, {1, 0}},
                                                      {Stone::white, {0, 1}},
                                                      {Stone::white, {2, 1}},
                                                      {Stone::white, {1, 2}},
                                                      {Stone::black, {5, 5}},
                                                      {Stone::black, {8, 8}}}));
    EXPECT_TRUE(game.hasSetup());
    EXPECT_EQ(game.toPlay(), Stone::white);
    EXPECT_TRUE(game.moves().empty());
    // The commit also drops the earlier undo steps, so the move at (8,8) cannot be taken back.
    EXPECT_FALSE(game.undo());
}

TEST(GoGame, ResetToSetupReturnsToTheCommittedStart)
{
    GoGame plain(9, 7.5);
    ASSERT_TRUE(plain.playMove(3, 3).ok);
    plain.resetToSetup();  // nothing set up: nothing happens, not even the epoch
    EXPECT_EQ(plain.moves().size(), 1u);
    EXPECT_EQ(plain.positionEpoch(), 0);

    GoGame game(9, 7.5);
    game.setupStone(2, 2, Stone::black);
    game.setupStone(6, 6, Stone::white);
    game.commitSetup(Stone::white);
    const GoBoard start = game.board();
    ASSERT_TRUE(game.playMove(2, 3).ok);
    game.pass();
    ASSERT_TRUE(game.playMove(4, 4).ok);  // White again: the side to move differs from the start's
    const int epoch = game.positionEpoch();
    game.resetToSetup();
    EXPECT_EQ(game.board(), start);
    EXPECT_EQ(game.toPlay(), Stone::white);
    EXPECT_TRUE(game.moves().empty());
    EXPECT_FALSE(game.canUndo());
    EXPECT_EQ(game.consecutivePasses(), 0);
    EXPECT_EQ(game.positionEpoch(), epoch + 1);
}

TEST(GoGame, PositionEpochCountsSetupEditsOnly)
{
    GoGame game(9, 7.5);
    // Mixes undo, passes and plays; when i fits both rules, as 69 does, undo wins. Some plays may
    // be refused, which does not matter, since none of these calls may move the epoch.
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 9) {
            game.undo();
        } else if (i % 7 == 6) {
            game.pass();
        } else {
            game.playMove(i % 9, (i / 9) % 9);
        }
    }
    EXPECT_EQ(game.positionEpoch(), 0);
    game.setupStone(0, 0, Stone::black);
    // Placing the same stone again changes nothing on the board but still counts, so the epoch
    // follows calls, not differences.
    game.setupStone(0, 0, Stone::black);
    EXPECT_EQ(game.positionEpoch(), 2);
    game.clearBoardForSetup();
    EXPECT_EQ(game.positionEpoch(), 3);
    EXPECT_EQ(game.board().stoneCount(), 0);
    EXPECT_FALSE(game.moves().empty());  // clearing the board leaves the record alone
    game.commitSetup(Stone::black);
    game.bumpPositionEpoch();
    // The commit and the explicit bump add one each, 3 to 5.
    EXPECT_EQ(game.positionEpoch(), 5);
    EXPECT_FALSE(game.hasSetup());  // a commit of an empty board stores no set-up
}

TEST(GoGame, SetupEditsClearTheKoPoint)
{
    GoGame game = koGame();
    ASSERT_TRUE(game.playMove(2, 1).ok);
    // The stone lands far from the ko, yet the ban must go.
    game.setupStone(8, 8, Stone::black);
    EXPECT_EQ(game.board().koPoint(), std::nullopt);
}

}  // namespace
