/*
 * Checks GoBoard on small drawn positions: which sizes and points it accepts, the exact refusal
 * messages, captures, ko, group search and dead-stone removal. Most tests draw a board with
 * boardFromRows, make one or two plays and compare stones, captured points and ko point. Several
 * expectations fix the order of returned points as well, which follows the board's neighbour and
 * search order. The drawing with stones around (1,1) and (2,1) recurs because Black at (2,1) takes
 * one stone there and creates a ko.
 */
#include "ascii_board.h"
#include "core/core_error.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Keeps the given order, as the vectors it is compared with are ordered.
std::vector<Point> pts(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<Point> out;
    for (auto [x, y] : list)
        out.push_back({x, y});
    return out;
}

TEST(PointAndStone, ValueSemantics)
{
    EXPECT_EQ((Point{3, 4}), (Point{3, 4}));
    EXPECT_NE((Point{3, 4}), (Point{4, 3}));
    // 3 * 1000 + 4 = 3004, while the swapped point (4,3) would give another value by the same sum.
    EXPECT_EQ((Point{3, 4}).hashCode(), 3004);
    EXPECT_EQ((Point{3, 15}).toString(), "(3,15)");
    // The repeated (3,4) is dropped, which needs hash and equality to agree.
    std::unordered_set<Point> set{{3, 4}, {3, 4}, {4, 3}};
    EXPECT_EQ(set.size(), 2u);

    EXPECT_EQ(opponent(Stone::black), Stone::white);
    EXPECT_EQ(opponent(Stone::white), Stone::black);
    EXPECT_EQ(opponent(Stone::empty), Stone::empty);
}

TEST(GoBoard, SizesOutsideTwoToNineteenAreRefused)
{
    // The square of 1 << 30 does not fit in a 32-bit int, so the size has to be refused before a
    // cell count is worked out from it.
    for (int size : {-5, 0, 1, 20, 25, 1 << 30}) {
        try {
            GoBoard board(size);
            ADD_FAILURE() << "size " << size << " accepted";
        } catch (const CoreError &e) {
            EXPECT_EQ(std::string(e.what()), "不支持的棋盘大小：" + std::to_string(size) + "（只支持 2 到 19 路）");
        }
    }
    EXPECT_EQ(GoBoard(2).cells().size(), 4u);
    EXPECT_EQ(GoBoard(19).cells().size(), 361u);
}

TEST(GoBoard, OffBoardPointsReadEmptyAndIgnoreSetStone)
{
    // A full board exposes a missing bounds check: in row-major order (3,0) would land on index 3,
    // the black stone at (0,1).
    GoBoard board = boardFromRows({"XXX", "XXX", "XXX"});
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 3}, {0, -1}}) {
        EXPECT_EQ(board.stoneAt(x, y), Stone::empty) << x << "," << y;
    }
    board.setStone(3, 0, Stone::white);
    board.setStone(-1, -1, Stone::white);
    EXPECT_EQ(asciiRows(board), asciiRows({"XXX", "XXX", "XXX"}));
}

TEST(GoBoard, CellsAreRowMajorFromTheTop)
{
    GoBoard board(5);
    board.setStone(3, 1, Stone::white);
    // x = 3 and y = 1 give index 3 + 1 * 5 = 8.
    EXPECT_EQ(board.cells()[3 + 1 * 5], Stone::white);
    EXPECT_EQ(board.stoneCount(), 1);
}

struct RefusalCase {
    const char *name;
    std::initializer_list<std::string_view> rows;
    int x, y;
    Stone color;
    const char *message;
};

TEST(GoBoard, RefusalsChangeNothing)
{
    // One row breaks two rules at once and fixes which message wins. In the last row Black's four
    // stones would have no liberty, while the white wall still has some, so nothing is captured
    // and the play is suicide.
    const RefusalCase cases[] = {
        {"off the board", {".....", ".....", ".....", ".....", "....."}, 5, 0, Stone::black, "越界"},
        {"negative", {".....", ".....", ".....", ".....", "....."}, 0, -1, Stone::black, "越界"},
        {"occupied", {"X....", ".....", ".....", ".....", "....."}, 0, 0, Stone::white, "该点已有子"},
        {"occupied before empty colour", {"X....", ".....", ".....", ".....", "....."}, 0, 0, Stone::empty, "该点已有子"},
        {"empty colour", {".....", ".....", ".....", ".....", "....."}, 2, 2, Stone::empty, "落子颜色不能为空"},
        {"single-stone suicide", {".O...", "O....", ".....", ".....", "....."}, 0, 0, Stone::black, "禁止自杀"},
        {"filling own group's last liberty",
         {"XXO..", "X.O..", "OOO..", ".....", "....."},
         1,
         1,
         Stone::black,
         "禁止自杀"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        GoBoard board = boardFromRows(c.rows);
        const GoBoard before = board;
        const MoveResult r = board.play(c.x, c.y, c.color);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.captured.empty());
        EXPECT_EQ(board, before);
    }
}

TEST(GoBoard, SuicideRefusalKeepsTheKoPoint)
{
    GoBoard board = boardFromRows({".XO..", "XO.O.", ".XO..", ".....", "....."});
    ASSERT_TRUE(board.play(2, 1, Stone::black).ok);  // takes the ko at (1,1)
    ASSERT_EQ(board.koPoint(), (Point{1, 1}));
    // Copied after the capture, so it holds the ko point that the refused play must leave alone.
    const GoBoard before = board;
    // (0,0) is surrounded by black stones: White may not play there.
    EXPECT_EQ(board.play(0, 0, Stone::white).message, "禁止自杀");
    EXPECT_EQ(board, before);
}

TEST(GoBoard, CaptureComesBeforeTheSuicideTest)
{
    GoBoard board = boardFromRows({".OX..", "OX...", "X....", ".....", "....."});
    // Black at (0,0) has no liberty of its own but takes the last liberties of both white stones.
    const MoveResult r = board.play(0, 0, Stone::black);
    ASSERT_TRUE(r.ok);
    // The right neighbour is examined before the one below; left and up are off the board.
    EXPECT_EQ(r.captured, pts({{1, 0}, {0, 1}}));
    EXPECT_EQ(asciiRows(board), asciiRows({"X.X..", ".X...", "X....", ".....", "....."}));
    EXPECT_EQ(board.koPoint(), std::nullopt);  // two stones taken: no ko
}

TEST(GoBoard, CapturedPointsFollowNeighbourOrderThenSearchOrder)
{
    GoBoard board = boardFromRows({
        ".......",
        ".......",
        ".OO....",
        "OXX.O..",
        ".OOXXO.",
        "..OXO..",
        "...O...",
    });
    // White fills the last liberty of two black chains. From (3,4) the search pushes (4,4) and
    // then (3,5), so (3,5) comes out first.
    const MoveResult r = board.play(3, 3, Stone::white);
    ASSERT_TRUE(r.ok);
    // The left neighbour's chain first; within a chain the search takes the last pushed first.
    EXPECT_EQ(r.captured, pts({{2, 3}, {1, 3}, {3, 4}, {3, 5}, {4, 4}}));
    // Ten white stones were drawn and one was played; all five black ones are gone.
    EXPECT_EQ(board.stoneCount(), 11);
}

TEST(GoBoard, SimpleKoBansTheRecaptureForOnePlay)
{
    GoBoard board = boardFromRows({".XO..", "XO.O.", ".XO..", ".....", "....."});
    MoveResult r = board.play(2, 1, Stone::black);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.captured, pts({{1, 1}}));
    EXPECT_EQ(board.koPoint(), (Point{1, 1}));
    // The ban does not look at the colour.
    EXPECT_EQ(board.play(1, 1, Stone::white).message, "打劫禁着点");
    EXPECT_EQ(board.play(1, 1, Stone::black).message, "打劫禁着点");
    ASSERT_TRUE(board.play(4, 4, Stone::white).ok);  // a play elsewhere lifts it
    EXPECT_EQ(board.koPoint(), std::nullopt);
    // White retakes with a lone stone whose one liberty is the point just emptied, so the ban now
    // moves to (2,1).
    r = board.play(1, 1, Stone::white);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.captured, pts({{2, 1}}));
    EXPECT_EQ(board.koPoint(), (Point{2, 1}));
}

TEST(GoBoard, NoKoWhenTheCapturingStoneIsNotALoneStoneInAtari)
{
    struct Case {
        const char *name;
        std::initializer_list<std::string_view> rows;
        int x, y;
    };
    // Each play captures, but fails a condition for ko. In the last row the stone at (2,1) has two
    // liberties, (1,1) and (3,1), so no ban follows.
    const Case cases[] = {
        {"two stones taken", {".XX..", "XOO..", ".XX..", ".....", "....."}, 3, 1},
        {"capturing stone joins a group", {".XX..", "XO.O.", ".XO..", ".....", "....."}, 2, 1},
        {"capturing stone keeps two liberties", {".XO..", "XO...", ".XO..", ".....", "....."}, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GoBoard board = boardFromRows(c.rows);
        const MoveResult r = board.play(c.x, c.y, Stone::black);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.captured.empty());
        EXPECT_EQ(board.koPoint(), std::nullopt);
    }
}

TEST(GoBoard, SetStoneClearsTheKoPointOnlyOnTheBoard)
{
    GoBoard board = boardFromRows({".XO..", "XO.O.", ".XO..", ".....", "....."});
    ASSERT_TRUE(board.play(2, 1, Stone::black).ok);
    // (9,9) is off this 5-line board, so the call must leave the ko point as well as the stones.
    board.setStone(9, 9, Stone::white);
    EXPECT_EQ(board.koPoint(), (Point{1, 1}));
    board.setStone(0, 0, Stone::empty);  // already empty: still clears it
    EXPECT_EQ(board.koPoint(), std::nullopt);
}

TEST(GoBoard, CopiesTakeTheKoPointAlong)
{
    GoBoard board = boardFromRows({".XO..", "XO.O.", ".XO..", ".....", "....."});
    ASSERT_TRUE(board.play(2, 1, Stone::black).ok);
    GoBoard copy = board.clone();
    EXPECT_EQ(copy, board);
    EXPECT_EQ(copy.play(1, 1, Stone::white).message, "打劫禁着点");
    ASSERT_TRUE(copy.play(4, 4, Stone::white).ok);
    EXPECT_EQ(board.stoneAt(4, 4), Stone::empty);  // the copy has its own cells

    GoBoard target(5);
    target.copyFrom(board);
    EXPECT_EQ(target, board);
    // copyFrom does not resize: boards of different sizes make it throw.
    GoBoard other(9);
    EXPECT_THROW(other.copyFrom(board), std::invalid_argument);
}

TEST(GoBoard, GroupAndLibertiesSearchesOneChain)
{
    const GoBoard board = boardFromRows({"XX...", "X.O..", "OOX..", ".....", "....."});
    auto [group, libs] = board.groupAndLiberties(0, 0);
    // From (0,0) the right neighbour is pushed before the lower one, so (0,1) is visited first.
    EXPECT_EQ(group, pts({{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(libs, 2);  // (1,1) is shared and counted once, (2,0)
    // The white stone at (2,1) touches this chain just diagonally and is left out. The liberties
    // are (1,1), (0,3) and (1,3).
    auto [white, whiteLibs] = board.groupAndLiberties(1, 2);
    EXPECT_EQ(white, pts({{1, 2}, {0, 2}}));
    EXPECT_EQ(whiteLibs, 3);
}

TEST(GoBoard, RemoveDeadStonesJudgesAllGroupsOnTheBoardAsItWas)
{
    // Black's corner and White's wall take each other's last liberties: both go.
    GoBoard board = boardFromRows({"XOX..", "OX...", "X....", "..XO.", "..OX."});
    // Three single stones have no liberty. Lifting (0,0) before judging the others would give both
    // white stones a liberty there and wrongly keep them.
    const std::vector<Point> dead = board.removeDeadStones();
    EXPECT_EQ(dead, pts({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(asciiRows(board), asciiRows({"..X..", ".X...", "X....", "..XO.", "..OX."}));
    // The chains are rebuilt: a white stone put back at (1,0) is in atari and is captured.
    ASSERT_TRUE(board.play(1, 0, Stone::white).ok);
    // Black's stone takes White's last liberty at (0,0). Liberty counts left over from before the
    // removal could miss this capture.
    EXPECT_EQ(board.play(0, 0, Stone::black).captured, pts({{1, 0}}));
}

TEST(GoBoard, AllStonesRowsFromTheTop)
{
    GoBoard board(9);
    board.setStone(0, 1, Stone::white);
    board.setStone(5, 0, Stone::black);
    // Black's stone was set second but comes first: the order follows the rows, not the order of
    // placing.
    EXPECT_EQ(board.allStones(), (std::vector<PlacedStone>{{Stone::black, {5, 0}}, {Stone::white, {0, 1}}}));
}

}  // namespace
