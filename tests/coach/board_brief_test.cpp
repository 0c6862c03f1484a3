/*
 * Checks the text the coach builds from a board and an ownership map, starting with point names,
 * zones and status levels and going on to whole briefs. Ownership is positive for black and
 * negative for white, and a map is a row-by-row list that may be empty or shorter than the board.
 * Many cases sit exactly on a threshold, so changing a comparison from inclusive to exclusive
 * shows up here. Expected strings are compared whole, including spaces and line breaks.
 */
#include "coach/board_brief.h"
#include "coach/coach_test_support.h"
#include "coach/move_facts.h"
#include "core/ascii_board.h"

#include <gtest/gtest.h>

namespace {

// Rows count from the top in a Point but from the bottom in a coordinate: y = 3 on 19 lines is 19
// - 3 = 16. The letters skip I, so column 8 is J. The line is one more than the distance to the
// nearest edge: {2, 16} lies 2 from the left and from the bottom, hence the third line. The centre
// gets no line at all.
TEST(BoardBrief, PointsAreNamedByZoneLineAndCoordinate)
{
    struct Case {
        Point p;
        int size;
        const char *coord;
        const char *described;
    };
    const Case cases[] = {
        {{3, 3}, 19, "D16", "左上角四线 D16"}, {{9, 9}, 19, "K10", "中腹 K10"},
        {{2, 16}, 19, "C3", "左下角三线 C3"},  {{5, 9}, 19, "F10", "左边 F10"},  // sixth line: no numeral
        {{4, 9}, 19, "E10", "左边五线 E10"},   {{8, 0}, 9, "J9", "右上角一线 J9"},
        {{12, 12}, 13, "N1", "右下角一线 N1"}, {{6, 0}, 13, "G13", "上边一线 G13"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BoardBrief::gtpCoord(c.p.x, c.p.y, c.size), QString::fromUtf8(c.coord));
        EXPECT_EQ(MoveFacts::describePoint(c.p, c.size), QString::fromUtf8(c.described));
    }
    // A column past the 19th has no letter.
    EXPECT_EQ(BoardBrief::gtpCoord(19, 5, 19), QStringLiteral("?14"));
    // The row is still given when the column has no letter: 25 - 0 = 25.
    EXPECT_EQ(BoardBrief::gtpCoord(23, 0, 25), QStringLiteral("?25"));
}

// Zones are numbered row by row from the top left, 0 to 8, with 4 in the centre. The outer bands
// are 3 wide at sizes 9 and 12, 5 at 13 and 18, and 7 at 19; the sizes are picked to catch both
// steps, from 12 to 13 and from 18 to 19.
TEST(BoardBrief, ZoneMarginsFollowTheBoardSize)
{
    // Last coordinate of the first band and first coordinate of the last band.
    struct Case {
        int size, lastLow, firstHigh;
    };
    for (const Case c : {Case{9, 2, 6}, Case{12, 2, 9}, Case{13, 4, 8}, Case{18, 4, 13}, Case{19, 6, 12}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(BoardBrief::zoneIndex(c.lastLow, c.lastLow, c.size), 0);
        EXPECT_EQ(BoardBrief::zoneIndex(c.lastLow + 1, c.lastLow + 1, c.size), 4);
        EXPECT_EQ(BoardBrief::zoneIndex(c.firstHigh - 1, c.firstHigh - 1, c.size), 4);
        EXPECT_EQ(BoardBrief::zoneIndex(c.firstHigh, c.firstHigh, c.size), 8);
        // The arguments are x, then y: a high x in the top row is the top right, zone 2, and the
        // swapped pair below is the bottom left, zone 6. Exchanging the two would fail here,
        // though not on the diagonal points above.
        EXPECT_EQ(BoardBrief::zoneIndex(c.firstHigh, 0, c.size), 2);
        EXPECT_EQ(BoardBrief::zoneIndex(0, c.firstHigh, c.size), 6);
        EXPECT_EQ(BoardBrief::zoneIndex(c.lastLow + 1, c.firstHigh, c.size), 7);
    }
}

// Each limit belongs to the better level: 0.6 is still level 0, while 0.5999 drops to level 1. The
// same holds at 0.3, -0.3 and -0.6.
TEST(GroupInfo, StatusLevelsAreClosedBelow)
{
    struct Case {
        double mine;
        int level;
        const char *word;
    };
    const Case cases[] = {
        {1.0, 0, "安定"},
        {0.6, 0, "安定"},
        {0.5999, 1, "基本安定"},
        {0.3, 1, "基本安定"},
        {0.2999, 2, "未定，正在争"},
        {-0.3, 2, "未定，正在争"},
        {-0.3001, 3, "危险，引擎判归对方"},
        {-0.6, 3, "危险，引擎判归对方"},
        {-0.6001, 4, "基本已死"},
        {-1.0, 4, "基本已死"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mine);
        EXPECT_EQ(GroupInfo::rankOf(c.mine), c.level);
        EXPECT_EQ(GroupInfo::statusOf(c.mine), QString::fromUtf8(c.word));
    }
}

TEST(GroupInfo, StatusIsSeenFromTheGroupsOwnColour)
{
    GroupInfo g;
    // Five liberties keep the shortage wording out, so the status rests on ownership alone.
    g.liberties = 5;
    g.meanOwnership = 0.6;
    g.color = Stone::black;
    EXPECT_EQ(g.status(), QStringLiteral("安定"));
    g.color = Stone::white;
    // For white the sign turns: 0.6 in black's favour is -0.6 for the group, which is level 3.
    EXPECT_EQ(g.status(), QStringLiteral("危险，引擎判归对方"));
    g.meanOwnership.reset();
    // Without a mean there is no judgement to give, so the status is empty until the liberties run
    // short, as with 2 below.
    EXPECT_EQ(g.status(), QString());
    g.liberties = 2;
    EXPECT_EQ(g.status(), QStringLiteral("气紧"));
}

// Four groups on 9 x 9: a black group of 4 in the top left (2 liberties), a white wall of 3
// beside it, two white stones below it and a lone black stone.
GoBoard fourGroups()
{
    return boardFromRows({".XO......", ".XO......", "XXO......", "OO.......", ".........", ".........", "......X..",
                          ".........", "........."});
}

// Groups come in the order in which a row-by-row scan meets them. The points inside a group follow
// the search through its neighbours instead, which is why {1, 2} stands before {0, 2}.
TEST(BoardBrief, CollectsGroupsInScanOrderWithAnchorsAndMeans)
{
    OwnershipMap map = mapWith(9, {{{1, 0}, -0.5}, {{1, 1}, -0.7}});
    const std::vector<GroupInfo> groups = BoardBrief::collectGroups(fourGroups(), 9, map);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].label(), QStringLiteral("黑 B9 一带"));
    EXPECT_EQ(groups[0].stones, 4);
    EXPECT_EQ(groups[0].liberties, 2);
    EXPECT_EQ(groups[0].points, (std::vector<Point>{{1, 0}, {1, 1}, {1, 2}, {0, 2}}));
    ASSERT_TRUE(groups[0].meanOwnership);
    // The mean is taken over all four stones, including the two whose value is zero: (-0.5 - 0.7 +
    // 0 + 0) / 4 = -0.3.
    EXPECT_DOUBLE_EQ(*groups[0].meanOwnership, -0.3);
    EXPECT_EQ(groups[1].label(), QStringLiteral("白 C9 一带"));
    EXPECT_EQ(groups[1].liberties, 4);
    EXPECT_EQ(groups[2].label(), QStringLiteral("白 A6 一带"));
    EXPECT_EQ(groups[2].liberties, 3);
    EXPECT_EQ(groups[3].label(), QStringLiteral("黑 G3 一带"));

    // A map that stops after the first row only sees the top stones.
    const OwnershipMap firstRow(9, -1.0);
    const std::vector<GroupInfo> partial = BoardBrief::collectGroups(fourGroups(), 9, firstRow);
    // Stones outside the map are left out of the mean instead of counting as zero; otherwise one
    // stone at -1.0 in four would give -0.25.
    EXPECT_DOUBLE_EQ(*partial[0].meanOwnership, -1.0);
    // White's view of the same -1.0 is +1.0.
    EXPECT_DOUBLE_EQ(GroupInfo::meanMine(partial[1], firstRow, 9), 1.0);
    // No stone of this group is covered: its mean is absent, which meanMine turns into 0.0.
    EXPECT_FALSE(partial[2].meanOwnership);
    EXPECT_DOUBLE_EQ(GroupInfo::meanMine(partial[2], firstRow, 9), 0.0);
}

TEST(BoardBrief, ListsTheGroupsToWatchMostUrgentFirst)
{
    OwnershipMap map(81, 0.0);
    setAll(map, 9, {{1, 0}, {1, 1}, {1, 2}, {0, 2}}, -0.7);  // black: 基本已死
    setAll(map, 9, {{2, 0}, {2, 1}, {2, 2}}, -0.2);          // white, own +0.2: 未定
    setAll(map, 9, {{0, 3}, {1, 3}}, -0.9);                  // white, own +0.9: 安定
    setAll(map, 9, {{6, 6}}, 0.5);                           // black: 基本安定
    // Level 4 comes before level 2, and the two groups at levels 0 and 1 are merely counted. The
    // black group also has just 2 liberties, but the ownership verdict is the one printed.
    EXPECT_EQ(BoardBrief::build(fourGroups(), 9, map), QStringLiteral("【需要留意的棋块】\n"
                                                                      "  黑 B9 一带 4 子，2 口气，基本已死\n"
                                                                      "  白 C9 一带 3 子，4 口气，未定，正在争\n"
                                                                      "  其余 2 块态势平稳，无需特别关注。\n"));

    // Without a map only the short-of-liberties group is listed.
    EXPECT_EQ(BoardBrief::build(fourGroups(), 9, {}), QStringLiteral("【需要留意的棋块】\n"
                                                                     "  黑 B9 一带 4 子，2 口气，气紧\n"
                                                                     "  其余 3 块态势平稳，无需特别关注。\n"));

    const GoBoard calm = boardFromRows({".........", ".X.......", ".........", ".........", "....O....", ".........",
                                        ".........", ".........", "........."});
    // White's -0.5 is +0.5 from its own side, level 1, so neither group is listed and the calm
    // sentence replaces the heading.
    EXPECT_EQ(BoardBrief::build(calm, 9, mapWith(9, {{{1, 1}, 0.8}, {{4, 4}, -0.5}})),
              QStringLiteral("【棋块状况】盘上 2 块棋都还算安稳，没有明显告急的。\n"));
    // An empty board is reported as such even when the map gives every point to black.
    EXPECT_EQ(BoardBrief::build(GoBoard(19), 19, OwnershipMap(361, 1.0)), QStringLiteral("盘面还是空的。\n"));
}

TEST(BoardBrief, ListsAtMostTenGroupsLargestFirstWithinAnUrgency)
{
    // Fourteen lone black stones and one black pair, spread out; eleven of the stones and the pair
    // are judged dead, so twelve groups qualify and ten are listed.
    GoBoard board(19);
    OwnershipMap map(361, 0.9);
    std::vector<Point> stones;
    // Columns and rows 2, 6, 10 and 14 leave three empty points between neighbours, so every stone
    // stays a group of its own with four liberties.
    for (int i = 0; i < 14; ++i)
        stones.push_back({2 + 4 * (i % 4), 2 + 4 * (i / 4)});
    for (const Point &p : stones)
        board.setStone(p.x, p.y, Stone::black);
    board.setStone(17, 17, Stone::black);
    board.setStone(17, 16, Stone::black);
    // Stones 0 to 2 keep the 0.9 of the map and stay calm.
    for (int i = 3; i < 14; ++i)
        map[std::size_t(stones[std::size_t(i)].y * 19 + stones[std::size_t(i)].x)] = -0.9;
    map[17 * 19 + 17] = map[16 * 19 + 17] = -0.9;

    const QStringList lines = BoardBrief::build(board, 19, map).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading, ten groups and the closing count make twelve lines.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("【需要留意的棋块】"));
    // The scan meets the pair last, yet it leads because size decides among groups of equal
    // urgency.
    EXPECT_EQ(lines[1], QStringLiteral("  黑 S2 一带 2 子，6 口气，基本已死"));
    EXPECT_EQ(lines[2], QStringLiteral("  黑 P17 一带 1 子，4 口气，基本已死"));  // stones[3], first in scan order
    // Fifteen groups less the ten listed: the three calm ones and the two dead ones that no longer
    // fit.
    EXPECT_EQ(lines[11], QStringLiteral("  其余 5 块态势平稳，无需特别关注。"));
}

// A zone's value is the plain sum of its points, and its sign names the side. Sums smaller than 2
// in size are dropped before rounding, so 1.99 is left out although it would round to 2, while
// -2.0 is kept. The centre's -2.5 becomes 3 points for white.
TEST(BoardBrief, ZoneOverviewSumsEachZoneAndRoundsHalvesAway)
{
    OwnershipMap map(361, 0.0);
    for (int i = 0; i < 12; ++i)
        map[std::size_t((i / 4) * 19 + 14 + i % 4)] = 1.0;  // top right: 12
    for (int i = 0; i < 5; ++i)
        map[std::size_t(9 * 19 + 7 + i)] = -0.5;  // centre: −2.5
    map[0] = 1.0;
    map[1] = 0.99;  // top left: 1.99, below the cut
    map[18 * 19] = -1.0;
    map[18 * 19 + 1] = -1.0;  // bottom left: exactly 2
    EXPECT_EQ(BoardBrief::zoneOverview(map, 19),
              QStringLiteral("【分区形势】右上角黑约 12 目，中腹白约 3 目，左下角白约 2 目。"));
    // An empty map gives every zone a sum of zero, so the sentence for an undecided board is used.
    EXPECT_EQ(BoardBrief::zoneOverview({}, 19), QStringLiteral("【分区形势】各处都还没分出明显的实地。"));
    // A map that ends early contributes only the points it covers.
    EXPECT_EQ(BoardBrief::zoneOverview(OwnershipMap(19, -1.0), 19),
              QStringLiteral("【分区形势】左上角白约 7 目，上边白约 5 目，右上角白约 7 目。"));
}

}  // namespace
