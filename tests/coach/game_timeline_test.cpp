#include "coach/coach_test_support.h"
#include "coach/game_timeline.h"

#include <gtest/gtest.h>

namespace {

// Move i (from 1) of a quiet 19 x 19 game: Black fills row 9 then row 7, White row 13 then
// row 15, so nothing is ever captured.
std::vector<Move> quietMoves(int count)
{
    std::vector<Move> moves;
    for (int i = 1; i <= count; ++i) {
        const int k = (i - 1) / 2;
        const bool black = i % 2 == 1;
        const Point p = black ? Point{k % 19, 9 - 2 * (k / 19)} : Point{k % 19, 13 + 2 * (k / 19)};
        moves.push_back({black ? Stone::black : Stone::white, p, {}});
    }
    return moves;
}

TEST(GameTimeline, ZoneSwingsKeepTheLargestPairOfFiveOrMore)
{
    const std::vector<Move> moves = quietMoves(40);
    std::map<int, OwnershipMap> after;
    for (int k : {10, 20, 30, 40})
        after[k] = OwnershipMap(361, 0.0);
    // Top right: −3 after move 30, +9 after move 40 (the example swing of 12).
    setAll(after[30], 19, {{12, 0}, {13, 0}, {14, 0}}, -1.0);
    for (int i = 0; i < 9; ++i)
        after[40][std::size_t(19 + 12 + i % 7 + (i / 7) * 19)] = 1.0;
    // Top left gains exactly 5 after move 20 and keeps it; bottom left loses only 4.9.
    for (int k : {20, 30, 40}) {
        setAll(after[k], 19, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 1.0);
        setAll(after[k], 19, {{0, 18}, {1, 18}, {2, 18}, {3, 18}, {4, 18}, {5, 18}, {6, 18}}, -0.7);
    }
    const std::vector<int> used{10, 20, 30, 40};
    const std::vector<GameTimeline::ZoneLine> lines = GameTimeline::zoneTurns(moves, 19, after, used);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("右上角：第 31~40 手之间黑多了约 12 目（之前白约 3 目 → 之后黑约 9 目）"));
    EXPECT_EQ(lines[1].text, QStringLiteral("左上角：第 11~20 手之间黑多了约 5 目（之前黑约 0 目 → 之后黑约 5 目）"));

    EXPECT_EQ(GameTimeline::build({}, moves, after, 19),
              QStringLiteral("【局势演变】（按每手之后的归属算，已分析到第 40 手）\n  ") + lines[0].text
                  + QStringLiteral("\n  ") + lines[1].text + QLatin1Char('\n'));

    // A swing between consecutive analysed moves names the move.
    std::map<int, OwnershipMap> consecutive{{37, OwnershipMap(361, 0.0)}, {38, after[40]}};
    EXPECT_EQ(GameTimeline::zoneTurns(moves, 19, consecutive, {37, 38})[0].text,
              QStringLiteral("右上角：第 38 手（白 T6）黑多了约 9 目（之前黑约 0 目 → 之后黑约 9 目）"));
}

// Black C7 (move 1) and C6 (move 3) make a group that weakens and falls; White G3 (move 2)
// goes from settled to dead in one step; White G7 (move 4) has a single sample.
TEST(GameTimeline, GroupTurnsFollowEachGroupFromWhenItsStonesStood)
{
    const std::vector<Move> moves{{Stone::black, Point{2, 2}, {}},
                                  {Stone::white, Point{6, 6}, {}},
                                  {Stone::black, Point{2, 3}, {}},
                                  {Stone::white, Point{6, 2}, {}}};
    std::map<int, OwnershipMap> after{
        {1, mapWith(9, {{{2, 2}, 0.8}, {{2, 3}, -1.0}})},  // C6 is not there yet: ignored
        {2, mapWith(9, {{{2, 2}, 0.7}, {{6, 6}, -1.0}})},
        {3, mapWith(9, {{{2, 2}, 0.1}, {{2, 3}, 0.1}, {{6, 6}, -1.0}})},
        {4, mapWith(9, {{{2, 2}, -0.5}, {{2, 3}, -0.5}, {{6, 6}, 0.9}, {{6, 2}, 1.0}})},
        {0, OwnershipMap(81, 1.0)},  // the start and moves past the end are ignored
        {9, OwnershipMap(81, 1.0)},
    };
    const std::vector<GameTimeline::GroupLine> lines = GameTimeline::groupTurns({}, moves, 9, after, {1, 2, 3, 4});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].severity, 419);
    EXPECT_EQ(lines[0].text,
              QStringLiteral("白 G3 一带 1 子：第 2 手时「安定」，第 4 手（白 G7）后转「基本已死」，现在「基本已死」"));
    EXPECT_EQ(lines[1].severity, 306);
    EXPECT_EQ(lines[1].text, QStringLiteral("黑 C7 一带 2 子：第 1 手时「安定」，第 3 手（黑 C6）后转「未定，正在争」，"
                                            "第 4 手（白 G7）后「危险，引擎判归对方」，现在「危险，引擎判归对方」"));

    EXPECT_EQ(GameTimeline::build({}, moves, after, 9),
              QStringLiteral("【局势演变】（按每手之后的归属算，已分析到第 4 手）\n  ") + lines[0].text
                  + QStringLiteral("\n  ") + lines[1].text + QLatin1Char('\n'));

    // Three analysed moves are too few.
    after.erase(4);
    EXPECT_EQ(GameTimeline::build({}, moves, after, 9), QString());
}

TEST(GameTimeline, SetUpStonesCountFromTheStartAndPassesAreNamed)
{
    // The set-up black stone at E5 counts from the first sample on; a set-up white stone is
    // captured on the way.
    const std::vector<PlacedStone> setup{{Stone::white, {0, 0}}, {Stone::black, {4, 4}}};
    const std::vector<Move> moves{{Stone::black, Point{1, 0}, {}},
                                  {Stone::white, Point{8, 8}, {}},
                                  {Stone::black, Point{0, 1}, {}},
                                  {Stone::white, std::nullopt, {}}};
    std::map<int, OwnershipMap> after;
    for (int k = 1; k <= 4; ++k)
        after[k] = mapWith(9, {{{4, 4}, k < 4 ? 0.9 : 0.2}});
    const std::vector<GameTimeline::GroupLine> lines = GameTimeline::groupTurns(setup, moves, 9, after, {1, 2, 3, 4});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              QStringLiteral("黑 E5 一带 1 子：第 1 手时「安定」，第 4 手（白 停一手）后转「未定，正在争」，现在「未定，正在争」"));
}

}  // namespace
