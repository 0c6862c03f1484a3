/*
 * Checks area scoring, the sentence that names the winner and the labels of board points. Score
 * tests draw a board as text rows and load it into a GoGame, while the other two functions take
 * plain values and need no game.
 */
#include "ascii_board.h"
#include "core/go_game.h"

#include <gtest/gtest.h>

namespace {

GoGame gameWith(std::initializer_list<std::string_view> rows, double komi)
{
    GoGame game(int(rows.size()), komi);
    // Overwrites the board directly, with no move or set-up recorded. The row count sets the board
    // size, so the rows must form a square.
    game.board().copyFrom(boardFromRows(rows));
    return game;
}

TEST(Score, AreaCountTable)
{
    struct Case {
        const char *name;
        std::initializer_list<std::string_view> rows;
        double black, white;
    };
    // In the walls case Black holds two columns of 7, which is 14, and White three, which is 21;
    // the two columns between touch both colours and count for nobody.
    const Case cases[] = {
        {"empty board", {".....", ".....", ".....", ".....", "....."}, 0, 0},
        {"one stone owns the board", {".....", ".....", "..X..", ".....", "....."}, 25, 0},
        {"walls split the board", {".X..O..", ".X..O..", ".X..O..", ".X..O..", ".X..O..", ".X..O..", ".X..O.."}, 14, 21},
        {"a region touching both counts for nobody", {"X.O..", ".....", ".....", ".....", "....."}, 1, 1},
        {"dead-looking stones still count", {".X...", "XOX..", ".X...", ".....", "....."}, 24, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScoreResult s = gameWith(c.rows, 6.5).score();
        EXPECT_EQ(s.black, c.black);
        EXPECT_EQ(s.white, c.white);
        EXPECT_EQ(s.komi, 6.5);
    }
}

TEST(Score, ResultTextNamesTheWinnerOrADraw)
{
    struct Case {
        double black, white, komi;
        const char *text;
    };
    // The margin is black minus white minus komi: 10 - 3 - 7.5 is -0.5, so White wins by 0.5.
    const Case cases[] = {
        {10, 3, 6.5, "黑棋胜 0.5 目"},
        {10, 3, 7.5, "白棋胜 0.5 目"},
        {10, 3, 7, "和棋"},  // a whole-number komi can tie exactly
        {0, 0, 0, "和棋"},
        {80, 0, 7.5, "黑棋胜 72.5 目"},
        {41, 40, 0, "黑棋胜 1.0 目"},
        {0, 181, 7.5, "白棋胜 188.5 目"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(areaResultText({c.black, c.white, c.komi}), c.text) << c.black << " " << c.white << " " << c.komi;
    }
}

TEST(CoordLabel, LettersSkipIAndRowsCountFromTheBottom)
{
    struct Case {
        Point p;
        int size;
        const char *label;
    };
    // The row number is the size minus y, so y = 3 on 9 lines gives 6, even when the column is
    // unknown.
    const Case
        cases[] =
            {
                {{0, 0}, 19, "A19"}, {{18, 18}, 19, "T1"}, {{4, 4}, 9, "E5"},
                {{8, 0}, 19, "J19"}, {{7, 0}, 19, "H19"},  {{0, 18}, 19, "A1"},
                {{1, 12}, 13, "B1"}, {{19, 0}, 19, "?19"}, {{-1, 3}, 9, "?6"},  // no column letter past the table
            };
    for (const Case &c : cases)
        EXPECT_EQ(coordLabel(c.p, c.size), c.label) << c.p.toString();
}

}  // namespace
