/*
 * Checks the arithmetic behind game analysis on plain values, with no engine running. Move lists
 * and boards are turned into keys that tell positions apart, and evaluations are turned into
 * per-move entries whose losses are seen from the mover's side. Each entry is built from the one
 * before it, beginning with a start entry for move 0. The last test checks how much of an earlier
 * analysis still fits a game that has since changed, which depends on there being one entry more
 * than moves.
 */
#include "controller/analysis_math.h"

#include <gtest/gtest.h>

#include <limits>

using namespace analysis_math;

namespace {

Move stone(Stone c, int x, int y)
{
    return Move{c, Point{x, y}, {}};
}
// A pass keeps its colour and has no point, so two passes by different sides still differ.
Move passOf(Stone c)
{
    return Move{c, std::nullopt, {}};
}
// Both numbers are black's view, whichever side has just moved.
BoardEval evalOf(double winrate, double lead)
{
    return BoardEval{winrate, lead, std::nullopt, 19, 0};
}

}  // namespace

TEST(AnalysisKeys, SignaturesAndPrefixKeys)
{
    // Each move is written as colour (1 black, 2 white), then x, a comma and y, with a pass as
    // -1,-1 and semicolons between moves. The number before the colon is the count of moves used.
    const std::vector<Move> moves{stone(Stone::black, 3, 15), passOf(Stone::white), stone(Stone::black, 15, 15)};
    struct Row {
        int n;
        const char *key;
    } rows[] = {
        {0, "0:"},
        {1, "1:13,15"},
        {2, "2:13,15;2-1,-1"},
        {3, "3:13,15;2-1,-1;115,15"},
        {9, "3:13,15;2-1,-1;115,15"},  // clamped to the moves there are
    };
    // The count in the key is clamped as well, so asking for 9 of 3 moves yields the very key that
    // asking for 3 does.
    for (const Row &r : rows)
        EXPECT_EQ(prefixKey(moves, r.n), QString::fromUtf8(r.key)) << r.n;
    EXPECT_EQ(moveSig({}), QString());
    // Distinct sequences that would read alike without the separators stay apart.
    const std::vector<Move> a{stone(Stone::black, 1, 12)};
    // Run together, colour, x and y would read 1112 for both: 1, 1, 12 and 1, 11, 2.
    const std::vector<Move> b{stone(Stone::black, 11, 2)};
    EXPECT_NE(moveSig(a), moveSig(b));
}

TEST(AnalysisKeys, BoardKeyFollowsStonesAndSideToMove)
{
    GoBoard board(9);
    const auto empty = boardKey(board, Stone::black, 9);
    EXPECT_NE(empty, boardKey(board, Stone::white, 9));

    // The same stones with the other side to move, and the same side with another stone colour,
    // must each change the key.
    board.setStone(4, 4, Stone::black);
    const auto one = boardKey(board, Stone::white, 9);
    EXPECT_NE(one, boardKey(board, Stone::black, 9));
    board.setStone(4, 4, Stone::white);
    EXPECT_NE(one, boardKey(board, Stone::white, 9));
    // Taking the stone off again restores the first key, so the key depends on the position and
    // not on how it was reached.
    board.setStone(4, 4, Stone::empty);
    EXPECT_EQ(empty, boardKey(board, Stone::black, 9));

    // A small board computed by hand: 2 x 2, black to move, white at (1,0).
    GoBoard tiny(2);
    tiny.setStone(1, 0, Stone::white);
    // The key starts from the side to move, then multiplies by 31 and adds each point, row by row
    // with x running fastest. The white stone is the second point, giving 31, 963, 29853 and
    // finally 925443; scanning by columns would put it third.
    EXPECT_EQ(boardKey(tiny, Stone::black, 2), (((1 * 31 + 0) * 31 + 2) * 31 + 0) * 31 + 0);
    // Points beyond the board read as empty.
    EXPECT_EQ(boardKey(tiny, Stone::black, 3),
              ((((((((1LL * 31 + 0) * 31 + 2) * 31 + 0) * 31 + 0) * 31 + 0) * 31 + 0) * 31 + 0) * 31 + 0) * 31 + 0);
}

TEST(AnalysisKeys, BoardKeyWrapsOnAFullBoard)
{
    // 361 points overflow 64 bits many times over; the key must still be the defined wrap-around.
    GoBoard board(19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x)
            board.setStone(x, y, Stone::white);
    // The start value 2 is white to move, and each point adds another 2. Unsigned arithmetic is
    // used because it wraps by definition, whereas signed overflow is undefined behaviour.
    std::uint64_t expected = 2;
    for (int i = 0; i < 361; ++i)
        expected = expected * 31u + 2u;
    EXPECT_EQ(boardKey(board, Stone::white, 19), static_cast<std::int64_t>(expected));
    // The last point scanned is only added, never multiplied, so this checks that even the final
    // step counts.
    board.setStone(18, 18, Stone::black);
    EXPECT_NE(boardKey(board, Stone::white, 19), static_cast<std::int64_t>(expected));
}

TEST(AnalysisLosses, EntriesAndLosses)
{
    // The last four numbers are the expected entry. Losses are the drop for the side that moved:
    // for white, black's rate rising from 0.40 to 0.70 costs 0.30 and the lead going from -2.0 to
    // 5.5 costs 7.5. A gain counts as zero loss, and without an evaluation the previous values
    // carry over.
    struct Row {
        const char *what;
        double prevWin, prevLead;
        Move move;
        std::optional<BoardEval> eval;
        double win, lead, winLoss, scoreLoss;
    } rows[] = {
        {"black loses", 0.60, 3.0, stone(Stone::black, 3, 3), evalOf(0.45, -1.0), 0.45, -1.0, 0.15, 4.0},
        {"white loses", 0.40, -2.0, stone(Stone::white, 3, 3), evalOf(0.70, 5.5), 0.70, 5.5, 0.30, 7.5},
        {"black gains", 0.40, -2.0, stone(Stone::black, 3, 3), evalOf(0.55, 1.0), 0.55, 1.0, 0.0, 0.0},
        {"white gains", 0.60, 2.0, stone(Stone::white, 3, 3), evalOf(0.30, -4.0), 0.30, -4.0, 0.0, 0.0},
        {"no evaluation", 0.62, 4.5, stone(Stone::white, 3, 3), std::nullopt, 0.62, 4.5, 0.0, 0.0},
        {"pass", 0.50, 0.5, passOf(Stone::black), evalOf(0.20, -6.0), 0.20, -6.0, 0.30, 6.5},
        // Out-of-range engine values: the win-rate loss never exceeds 1.
        {"clamped", 1.4, 10.0, stone(Stone::black, 3, 3), evalOf(-0.2, 0.0), -0.2, 0.0, 1.0, 10.0},
    };
    for (const Row &r : rows) {
        // Only the rate and lead of the previous entry are filled in, as the new entry's losses
        // are measured against these.
        MoveAnalysis prev;
        prev.blackWinrate = r.prevWin;
        prev.blackLead = r.prevLead;
        const MoveAnalysis e = moveEntry(prev, 7, r.move, r.eval);
        EXPECT_EQ(e.moveNumber, 7) << r.what;
        EXPECT_EQ(e.color, r.move.color) << r.what;
        EXPECT_EQ(e.point, r.move.point) << r.what;
        // The stored rate is the engine's own value even when out of range: the clamped row keeps
        // -0.2, while its loss of 1.6 is cut to 1.
        EXPECT_DOUBLE_EQ(e.blackWinrate, r.win) << r.what;
        EXPECT_DOUBLE_EQ(e.blackLead, r.lead) << r.what;
        // Differences such as 0.60 - 0.45 are not exact in binary, hence the tolerance.
        EXPECT_NEAR(e.winrateLoss, r.winLoss, 1e-12) << r.what;
        EXPECT_NEAR(e.scoreLoss, r.scoreLoss, 1e-12) << r.what;
    }
}

TEST(AnalysisLosses, StartEntry)
{
    // Without an evaluation the start counts as even, which gives the first move something to be
    // compared with.
    const MoveAnalysis none = startEntry(std::nullopt);
    EXPECT_EQ(none.moveNumber, 0);
    EXPECT_FALSE(none.color);
    EXPECT_FALSE(none.point);
    EXPECT_DOUBLE_EQ(none.blackWinrate, 0.5);
    EXPECT_DOUBLE_EQ(none.blackLead, 0.0);
    const MoveAnalysis some = startEntry(evalOf(0.47, -0.8));
    EXPECT_DOUBLE_EQ(some.blackWinrate, 0.47);
    EXPECT_DOUBLE_EQ(some.blackLead, -0.8);
    EXPECT_EQ(some.winrateLoss, 0.0);
    EXPECT_EQ(some.scoreLoss, 0.0);
}

TEST(AnalysisLosses, AlignedPrefix)
{
    const Move b1 = stone(Stone::black, 3, 3), w1 = stone(Stone::white, 15, 15), b2 = stone(Stone::black, 15, 3);
    const Move b2other = stone(Stone::black, 3, 15), w1pass = passOf(Stone::white);
    // Same point as w1 but black, to show that the colour is compared too.
    const Move w1colour = stone(Stone::black, 15, 15);
    using V = std::vector<Move>;
    // entries includes the start entry, so n covered moves need n + 1 entries; three moves with
    // three entries match nothing at all. Otherwise the result is the number of leading moves that
    // agree, limited by the shorter list.
    struct Row {
        const char *what;
        V covered, game;
        int entries, expected;
    } rows[] = {
        {"all agree", V{b1, w1, b2}, V{b1, w1, b2}, 4, 3},
        {"game went on", V{b1, w1}, V{b1, w1, b2}, 3, 2},
        {"differs at 3", V{b1, w1, b2}, V{b1, w1, b2other}, 4, 2},
        {"pass vs stone", V{b1, w1}, V{b1, w1pass}, 3, 1},
        {"colour differs", V{b1, w1}, V{b1, w1colour}, 3, 1},
        {"more moves than entries", V{b1, w1, b2}, V{b1, w1, b2}, 3, 0},
        {"nothing covered", V{}, V{b1}, 1, 0},
        {"undo shortened the game", V{b1, w1, b2}, V{b1}, 4, 1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(alignedPrefix(r.covered, r.game, r.entries), r.expected) << r.what;
    EXPECT_TRUE(sameMove(passOf(Stone::black), passOf(Stone::black)));
    EXPECT_FALSE(sameMove(passOf(Stone::black), passOf(Stone::white)));
}
