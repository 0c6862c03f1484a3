/*
 * Checks the exact text toSgf writes and that parseSgf reads the same game back from it. Most
 * tests compare the whole string, so property order, escaping and number format are all fixed by
 * them. The round trip starts from a real GoGame with set-up stones, a White start and passes.
 */
#include "ascii_board.h"
#include "core/core_error.h"
#include "core/sgf.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// The part shared by most expected strings; the first test writes it out in full instead.
constexpr const char *header = "(;GM[1]FF[4]CA[UTF-8]AP[Quorvel]RU[Chinese]";

TEST(ToSgf, WritesOneLineInAFixedOrder)
{
    // A point is written as column then row, counting from a, so (2,3) becomes cd. A pass has an
    // empty value.
    const std::vector<Move> moves{{Stone::black, Point{2, 3}, {}}, {Stone::white, std::nullopt, {}}};
    EXPECT_EQ(toSgf("黑方", moves, {}, 9, "白方", 7.5),
              "(;GM[1]FF[4]CA[UTF-8]AP[Quorvel]RU[Chinese]SZ[9]KM[7.5]PB[黑方]PW[白方];B[cd];W[])");
}

TEST(ToSgf, KomiIsTheShortestExactDecimalWithAFraction)
{
    // Whole numbers keep one decimal, and 100000.0 must appear neither in exponent form nor
    // clamped as it would be on reading.
    const std::pair<double, const char *> cases[] = {
        {7.5, "7.5"},     {6.0, "6.0"},           {-0.5, "-0.5"}, {0.0, "0.0"},
        {150.0, "150.0"}, {100000.0, "100000.0"}, {0.1, "0.1"},
    };
    for (auto [komi, text] : cases) {
        EXPECT_EQ(toSgf("b", {}, {}, 19, "w", komi), std::string(header) + "SZ[19]KM[" + text + "]PB[b]PW[w])");
    }
}

TEST(ToSgf, ResultDateAndSetupBelongToTheRoot)
{
    // The colours are mixed on purpose: AB is written before AW, and within each colour the given
    // order stays.
    const std::vector<PlacedStone> setup{{Stone::white, {3, 0}},
                                         {Stone::black, {0, 1}},
                                         {Stone::white, {2, 2}},
                                         {Stone::black, {18, 18}}};
    const std::vector<Move> moves{{Stone::white, Point{4, 4}, {}}};
    EXPECT_EQ(toSgf("b", moves, setup, 19, "w", 6.5, std::string("B+R"), 2025y / March / 9d),
              std::string(header) + "SZ[19]KM[6.5]PB[b]PW[w]RE[B+R]DT[2025-03-09]AB[ab][ss]AW[da][cc];W[ee])");
    // An empty result is left out; only White set-up stones give AW alone.
    EXPECT_EQ(toSgf("b", {}, {{Stone::white, {0, 0}}}, 9, "w", 7.5, std::string()),
              std::string(header) + "SZ[9]KM[7.5]PB[b]PW[w]AW[aa])");
}

TEST(ToSgf, FreeTextEscapesBackslashAndClosingBracket)
{
    // An opening bracket needs no escape, so only the closing one in the white name gets a
    // backslash.
    EXPECT_EQ(toSgf("a]b\\c", {}, {}, 9, "[白]", 7.5, std::string("W+0.5]")),
              std::string(header) + "SZ[9]KM[7.5]PB[a\\]b\\\\c]PW[[白\\]]RE[W+0.5\\]])");
}

TEST(ToSgf, RefusesPointsOutsideTheLetterTable)
{
    // Column 18, the letter s, is the last one allowed; 19 and -1 throw instead of producing a
    // wrong letter.
    EXPECT_THROW(toSgf("b", {{Stone::black, Point{19, 0}, {}}}, {}, 19, "w", 7.5), CoreError);
    EXPECT_THROW(toSgf("b", {}, {{Stone::black, {0, -1}}}, 19, "w", 7.5), CoreError);
}

TEST(ToSgf, ReadsBackTheSameGame)
{
    GoGame game(13, 6.5);
    game.setupStone(3, 3, Stone::white);
    game.setupStone(9, 2, Stone::black);
    game.setupStone(2, 9, Stone::black);
    game.setupStone(10, 10, Stone::white);
    // White starts, so both passes are Black's and the file must carry the colours itself.
    game.commitSetup(Stone::white);
    ASSERT_TRUE(game.playMove(6, 6).ok);
    game.pass();
    ASSERT_TRUE(game.playMove(12, 0).ok);
    game.pass();

    const std::string text =
        toSgf("b", game.moves(), game.setup(), game.size(), "w", game.komi(), std::string("W+R ]\\ 中盘"));
    const SgfGame read = parseSgf(text);
    EXPECT_EQ(read.size, 13);
    EXPECT_EQ(read.komi, 6.5);
    EXPECT_EQ(read.result, "W+R ]\\ 中盘");  // escaped on the way out, unescaped on the way in
    // Stops the test on a length mismatch, since the loop indexes both lists.
    ASSERT_EQ(read.moves.size(), game.moves().size());
    for (std::size_t i = 0; i < read.moves.size(); ++i) {
        EXPECT_EQ(read.moves[i].color, game.moves()[i].color);
        EXPECT_EQ(read.moves[i].point, game.moves()[i].point);
    }
    // Black's set-up stones come first now, each colour in row order.
    EXPECT_EQ(read.setup, (std::vector<PlacedStone>{{Stone::black, {9, 2}},
                                                    {Stone::black, {2, 9}},
                                                    {Stone::white, {3, 3}},
                                                    {Stone::white, {10, 10}}}));
}

}  // namespace
