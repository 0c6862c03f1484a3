/*
 * Feeds SGF text, much of it malformed, to parseSgf and checks the moves, root properties and
 * set-up stones that come back. Damaged input leads to defaults, passes or skipped values instead
 * of an error; an impossible board size is refused only when a GoGame is built from the result.
 * The last tests use very deep nesting and megabytes of input to show that neither breaks the
 * reader. Expected moves are spelled with the small helpers B and W and the two pass constants.
 */
#include "ascii_board.h"
#include "core/core_error.h"
#include "core/sgf.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

// Readable failure output; global so that googletest finds it beside SgfMove.
void PrintTo(const SgfMove &m, std::ostream *os)
{
    *os << (m.color == Stone::black ? "B" : "W") << (m.point ? m.point->toString() : "pass");
}

namespace {

SgfMove B(int x, int y)
{
    return {Stone::black, Point{x, y}};
}
SgfMove W(int x, int y)
{
    return {Stone::white, Point{x, y}};
}
const SgfMove bPass{Stone::black, std::nullopt};
const SgfMove wPass{Stone::white, std::nullopt};

struct MovesCase {
    const char *name;
    const char *text;
    std::vector<SgfMove> moves;
};

TEST(ParseSgf, MainLineMoves)
{
    // Lower-case letters drop out of a property name, so Black reads as B, while blacK leaves K
    // and gives no move. In the case with skipped brackets, the parenthesis inside the comment
    // must not change the depth, or the reader would miss B[ff], which follows the siblings and
    // still belongs to the main line.
    const MovesCase cases[] = {
        {"bad points become passes", "(;SZ[13]KM[375];B[aa];W[tt];B[zz])", {B(0, 0), wPass, bPass}},
        {"first variation followed, siblings skipped",
         "(;SZ[9];B[aa](;W[bb];B[cc])(;W[dd]))",
         {B(0, 0), W(1, 1), B(2, 2)}},
        {"brackets inside skipped values do not count",
         "(;B[aa](;W[bb])(;C[ ( ]W[cc](;B[dd]))(;W[ee]);B[ff])",
         {B(0, 0), W(1, 1), B(5, 5)}},
        {"a comment disturbs neither depth nor node",
         "(;B[aa]C[a ( b ) c \\] d]W[bb];B[cc])",
         {B(0, 0), W(1, 1), B(2, 2)}},
        {"text before the tree, blanks and line breaks",
         "\xEF\xBB\xBFjunk ; B[zz]\r\n( ; B [ab]\n\t;W\n[ba] )",
         {B(0, 1), W(1, 0)}},
        {"the root may carry a move", "(;SZ[9]B[dd];W[ee])", {B(3, 3), W(4, 4)}},
        {"Black first when a node has both", "(;W[aa]B[bb])", {B(1, 1), W(0, 0)}},
        {"a repeated identifier replaces the first", "(;B[aa]B[bb])", {B(1, 1)}},
        {"only the first value counts", "(;B[cc][dd])", {B(2, 2)}},
        {"long names keep their capitals", "(;Black[aa];White[bb];blacK[cc])", {B(0, 0), W(1, 1)}},
        {"a property before any node begins one", "(B[aa];W[bb])", {B(0, 0), W(1, 1)}},
        {"an identifier without value is dropped", "(;FOO B[aa] W;W[bb])", {B(0, 0), W(1, 1)}},
        {"empty value and upper-case letters are passes", "(;B[];W[AA];B[a];W[abc])", {bPass, wPass, bPass, wPass}},
        {"letters beyond the board size are passes", "(;SZ[5];B[ff];W[fa];B[ae])", {bPass, wPass, B(0, 4)}},
        {"white may move first", "(;W[aa];W[bb];B[cc])", {W(0, 0), W(1, 1), B(2, 2)}},
        {"only the first tree of a collection", "(;SZ[9];B[aa])(;SZ[19];B[bb])", {B(0, 0)}},
        {"empty nodes and stray closers", "(;;)", {}},
        {"no tree at all", "B[aa];W[bb]", {}},
    };
    for (const MovesCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSgf(c.text).moves, c.moves);
    }
}

TEST(ParseSgf, RootProperties)
{
    struct Case {
        const char *text;
        int size;
        double komi;
        std::optional<std::string> result;
        // False by default, so that only the rows with two unequal or unreadable sizes need to
        // name it.
        bool rectangular = false;
    };
    // Komi passes through normalization: 375 is divided by 100 to 3.75 and then doubled to 7.5.
    // Text that is no number falls back to 7.5. Sizes are not checked for range here: 0 and -3
    // come back as they are, and a number too large for an int stops at INT_MAX.
    const Case cases[] = {
        {"(;SZ[13]KM[375])", 13, 7.5, std::nullopt},
        {"(;SZ[19:19])", 19, 7.5, std::nullopt},
        {"(;SZ[ 9 :13])", 9, 7.5, std::nullopt, true},
        {"(;SZ[9:x])", 9, 7.5, std::nullopt, true},
        {"(;SZ[abc]KM[3.75])", 19, 7.5, std::nullopt},
        {"(;KM[nan])", 19, 7.5, std::nullopt},
        {"(;KM[ +6.5 ])", 19, 6.5, std::nullopt},
        {"(;KM[6,5])", 19, 7.5, std::nullopt},  // a comma is no decimal mark
        {"(;KM[650]RE[  W+3.5 ])", 19, 6.5, std::string("W+3.5")},
        {"(;RE[B\\]+R])", 19, 7.5, std::string("B]+R")},
        {"(;RE[   ])", 19, 7.5, std::nullopt},
        {"(;RE[])", 19, 7.5, std::nullopt},
        {"()", 19, 7.5, std::nullopt},
        {"", 19, 7.5, std::nullopt},
        {"(;B[aa];SZ[9]KM[0.5]RE[B+1])", 19, 7.5, std::nullopt},  // only the root's count
        {"(;KM[7.E5])", 19, 150, std::nullopt},                   // exponent form, then clamped
        {"(;SZ[0])", 0, 7.5, std::nullopt},
        {"(;SZ[-3])", -3, 7.5, std::nullopt},
        {"(;SZ[99999999999999999999999])", INT_MAX, 7.5, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const SgfGame g = parseSgf(c.text);
        EXPECT_EQ(g.size, c.size);
        EXPECT_EQ(g.komi, c.komi);
        EXPECT_EQ(g.result, c.result);
        EXPECT_EQ(g.rectangular, c.rectangular);
    }
}

TEST(ParseSgf, SizesNoBoardCanHoldAreRefusedWhenTheGameIsBuilt)
{
    for (const char *text : {"(;SZ[25];B[aa])", "(;SZ[0])", "(;SZ[1])", "(;SZ[-3])", "(;SZ[99999999999])"}) {
        const SgfGame g = parseSgf(text);
        try {
            // Parsing has already succeeded; the constructor must throw. Reaching the next line is
            // therefore the failure.
            GoGame game(g.size, g.komi);
            ADD_FAILURE() << text << " built a board";
        } catch (const CoreError &e) {
            EXPECT_NE(std::string(e.what()).find("不支持的棋盘大小"), std::string::npos);
        }
    }
}

TEST(ParseSgf, SetupStonesOfTheFirstTwoNodes)
{
    // The third node's AB[ee] adds nothing, because only the first two nodes are read for set-up.
    // AE[aa] does not take the stone at (0,0) away, and in the second node Black's stone comes
    // first although AddWhite is written first.
    const SgfGame g = parseSgf("(;SZ[9]AB[aa][bb]AW[ii][jj][aa:cc];AddWhite[cc]AddBlack[dd]AE[aa];AB[ee];B[ff])");
    // Off-board stones (jj on 9 lines) and the compressed form are skipped; AB before AW per node.
    EXPECT_EQ(g.setup, (std::vector<PlacedStone>{{Stone::black, {0, 0}},
                                                 {Stone::black, {1, 1}},
                                                 {Stone::white, {8, 8}},
                                                 {Stone::black, {3, 3}},
                                                 {Stone::white, {2, 2}}}));
    EXPECT_EQ(g.moves, (std::vector<SgfMove>{B(5, 5)}));
    EXPECT_TRUE(parseSgf("(;AB[aa:cc])").setup.empty());
    EXPECT_TRUE(parseSgf("(;AB[aa]AB[aa:cc])").setup.empty());  // the second AB replaces the first
    // Escapes are removed before the point is read, so the value becomes ab, column 0 and row 1.
    EXPECT_EQ(parseSgf("(;AB[\\a\\b])").setup, (std::vector<PlacedStone>{{Stone::black, {0, 1}}}));
}

TEST(ParseSgf, UnterminatedValuesRunToTheEnd)
{
    // The value lacks its closing bracket but still counts, so White's move is kept.
    EXPECT_EQ(parseSgf("(;B[aa];W[bb").moves, (std::vector<SgfMove>{B(0, 0), W(1, 1)}));
    EXPECT_EQ(parseSgf("(;B[aa];C[abc\\").moves, (std::vector<SgfMove>{B(0, 0)}));
    EXPECT_EQ(parseSgf("(;W[\\").moves, (std::vector<SgfMove>{wPass}));
    EXPECT_EQ(parseSgf("(;RE[a\\\nb]").result, "a\\\nb");  // a backslash before a line break stays
    EXPECT_EQ(parseSgf("(;B[aa](;W[bb]C[x\\").moves, (std::vector<SgfMove>{B(0, 0), W(1, 1)}));
    // Here the final backslash sits in a sibling that is being skipped. It has no character after
    // it to escape, so skipping must stop at the end of the text just as reading does.
    EXPECT_EQ(parseSgf("(;B[aa](;W[bb])(;W[cc]C[x\\").moves, (std::vector<SgfMove>{B(0, 0), W(1, 1)}));
}

TEST(ParseSgf, DeepNestingNeedsNoDeepStack)
{
    // Each level opens one variation with one move, so the move count must equal the depth. A
    // reader that called itself once per level could run out of stack here.
    constexpr int depth = 300000;
    std::string mainLine;
    for (int i = 0; i < depth; ++i)
        mainLine += i % 2 ? "(;W[bb]" : "(;B[aa]";
    mainLine += std::string(depth, ')');
    EXPECT_EQ(parseSgf(mainLine).moves.size(), std::size_t(depth));

    // A deep sibling is skipped with a counter as well.
    const std::string sibling = "(;B[aa](;W[bb])" + std::string(depth, '(') + std::string(depth, ')') + ";B[cc])";
    // B[cc] is found only if the skip counter returns exactly to its starting level after all the
    // closers.
    EXPECT_EQ(parseSgf(sibling).moves, (std::vector<SgfMove>{B(0, 0), W(1, 1), B(2, 2)}));
    EXPECT_TRUE(parseSgf(std::string(depth, '(')).moves.empty());
}

TEST(ParseSgf, MegabytesOfGarbageAreReadWithoutHarm)
{
    constexpr std::size_t megabytes = 4 << 20;
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string alphabet = "()[];\\:BWAZaz \n";
    std::string noise(megabytes, ' ');
    // About three in four characters come from the SGF alphabet, which keeps the parser busy with
    // structure; the rest are arbitrary bytes.
    for (char &c : noise)
        c = rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng());
    // The results are dropped: these calls only have to return.
    parseSgf(noise);
    parseSgf("(" + noise);
    for (char c : {'(', ')', '[', ']', '\\', ';', 'B'})
        parseSgf("(;" + std::string(megabytes, c));
    std::string moves = "(;";
    while (moves.size() < megabytes)
        moves += "B[aa]";
    EXPECT_EQ(parseSgf(moves).moves.size(), 1u);  // one node: the last B replaces the others
    std::string values = "(;AB";
    while (values.size() < megabytes)
        values += "[ab]";
    // The prefix and each value are 4 characters long, so the text ends at exactly 4194304
    // characters and holds 1048575 values. Repeats of one point are not merged.
    EXPECT_EQ(parseSgf(values).setup.size(), (megabytes - 4) / 4);
}

}  // namespace
