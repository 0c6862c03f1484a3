/*
 * Checks how MoveFacts explains a move, from the single parts up to the finished paragraph.
 * Ownership maps from before and after the move are compared by zone and by group, and those
 * differences, with the score change, decide the stated purpose. describeMove joins these parts;
 * describeGap instead compares the map after the played move with the one after the first choice.
 * Map values are positive for Black, while deltas are seen from the asking colour or the group's
 * owner.
 */
#include "coach/coach_test_support.h"
#include "coach/move_facts.h"
#include "core/ascii_board.h"

#include <gtest/gtest.h>

namespace {

const Point D4{3, 15}, Q16{15, 3}, C3{2, 16};

TEST(MoveFacts, LineOfPlayShowsSixMovesAtMost)
{
    EXPECT_EQ(MoveFacts::pvText({D4, Q16, C3}, Stone::black, 19), QStringLiteral("黑 D4、白 Q16、黑 C3（前 3 手）"));
    EXPECT_EQ(MoveFacts::pvText({D4}, Stone::white, 19), QStringLiteral("白 D4（前 1 手）"));
    const std::vector<Point> eight{D4, Q16, C3, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(MoveFacts::pvText(eight, Stone::black, 19),
              QStringLiteral("黑 D4、白 Q16、黑 C3、白 A19、黑 B19、白 C19（前 6 手，后续略）"));
    // Exactly six moves must not claim that more follow; the 后续略 note needs a seventh.
    EXPECT_EQ(MoveFacts::pvText({eight.begin(), eight.begin() + 6}, Stone::black, 19),
              QStringLiteral("黑 D4、白 Q16、黑 C3、白 A19、黑 B19、白 C19（前 6 手）"));
    EXPECT_EQ(MoveFacts::pvText({}, Stone::black, 19), QString());
}

TEST(MoveFacts, ZoneDeltasAreSeenFromTheColourLargestFirst)
{
    const OwnershipMap before(361, 0.0);
    OwnershipMap after(361, 0.0);
    setAll(after, 19, {{0, 0}, {1, 0}, {2, 0}}, 1.0);                          // top left +3
    setAll(after, 19, {{18, 9}, {17, 9}, {16, 9}, {18, 10}, {18, 11}}, -0.5);  // right side −2.5
    setAll(after, 19, {{9, 9}, {9, 10}}, 0.995);                               // centre 1.99: below the cut

    const std::vector<ZoneDelta> black = MoveFacts::zoneDeltas(before, after, Stone::black, 19);
    ASSERT_EQ(black.size(), 2u);
    EXPECT_EQ(black[0].name, QStringLiteral("左上角"));
    EXPECT_DOUBLE_EQ(black[0].delta, 3.0);
    EXPECT_EQ(black[1].zone, 5);
    EXPECT_DOUBLE_EQ(black[1].delta, -2.5);

    // White gets the same zones with the signs turned. The order goes by size without the sign, so
    // −3.0 still comes before 2.5.
    const std::vector<ZoneDelta> white = MoveFacts::zoneDeltas(before, after, Stone::white, 19);
    ASSERT_EQ(white.size(), 2u);
    EXPECT_DOUBLE_EQ(white[0].delta, -3.0);
    EXPECT_DOUBLE_EQ(white[1].delta, 2.5);

    // Points outside either map are left out.
    EXPECT_TRUE(MoveFacts::zoneDeltas(before, OwnershipMap(1, 1.0), Stone::black, 19).empty());
    // Two points of 1.0 make exactly 2.0 in the top left, which passes the cut. The one-point map
    // above reaches only 1.0 and gives nothing.
    EXPECT_EQ(MoveFacts::zoneDeltas(before, OwnershipMap(2, 1.0), Stone::black, 19).size(), 1u);
}

TEST(MoveFacts, GroupChangesNeedANewLevelOrAMoveOfAtLeastPointThree)
{
    const GoBoard board = boardFromRows({"X...X...X", ".........", ".........", ".........", "....O....", ".........",
                                         ".........", ".........", "........."});
    const OwnershipMap before = mapWith(9, {{{0, 0}, 0.61}, {{4, 0}, 0.9}, {{8, 0}, 0.0}, {{4, 4}, -0.9}});
    // A9 moves by just 0.02 but falls from 安定 to 基本安定, so it is reported. E9 moves by 0.29 within
    // one level and is dropped. J9 starts at 0.0 so that its difference is exactly 0.3 with no
    // rounding error. E5 is White's, so going from −0.9 to 0.9 is a delta of −1.8.
    const OwnershipMap after = mapWith(9, {{{0, 0}, 0.59}, {{4, 0}, 0.61}, {{8, 0}, -0.3}, {{4, 4}, 0.9}});
    const std::vector<GroupChange> changes = MoveFacts::groupChanges(board, 9, before, after);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].group.label(), QStringLiteral("白 E5 一带"));
    EXPECT_EQ(changes[0].before, QStringLiteral("安定"));
    EXPECT_EQ(changes[0].after, QStringLiteral("基本已死"));
    EXPECT_DOUBLE_EQ(changes[0].delta, -1.8);
    EXPECT_EQ(changes[1].group.label(), QStringLiteral("黑 J9 一带"));  // same level, moved by exactly 0.3
    EXPECT_EQ(changes[2].group.label(), QStringLiteral("黑 A9 一带"));  // small move across a level
    EXPECT_EQ(changes[2].after, QStringLiteral("基本安定"));
}

// Builds a one-stone group without a board. The point has to be filled in along with the label,
// because purposeOf looks up the group's earlier ownership in the map.
GroupInfo lone(Stone color, Point p)
{
    GroupInfo g;
    g.color = color;
    g.stones = 1;
    g.liberties = 4;
    g.anchor = BoardBrief::gtpCoord(p.x, p.y, 19);
    g.points = {p};
    return g;
}

TEST(MoveFacts, PurposeTakesTheFirstRuleThatMatches)
{
    const GroupInfo white = lone(Stone::white, Q16);
    const GroupInfo black = lone(Stone::black, D4);
    // The earlier level is 安定 in each change, even where the map says otherwise. The capture cases
    // therefore depend on the map: Q16 at 0.5 can still be captured, while at 0.7 it was already
    // dead and the same change counts as an attack.
    const auto change = [](const GroupInfo &g, const char *after, double delta) {
        return GroupChange{g, QStringLiteral("安定"), QString::fromUtf8(after), delta};
    };
    OwnershipMap topRightShaded(361, 0.0);  // Black's view of the top right: −0.2 on every point
    for (int y = 0; y < 7; ++y)
        for (int x = 12; x < 19; ++x)
            topRightShaded[std::size_t(y * 19 + x)] = -0.2;

    struct Case {
        const char *name;
        OwnershipMap before;
        std::vector<GroupChange> changes;
        std::optional<double> score;
        Point point;
        int moveNumber;
        Stone mover;
        std::vector<ZoneDelta> zones;
        const char *expected;
    };
    // Rules are tried in order: loss, group changes, zone gains, then opening or endgame. A score
    // of −3.0 is a loss even when a group dies, but −2.9 is not. A group change counts from 0.15,
    // so White's −0.14 is passed over for Black's own +0.15. A gain of 3.0 where the stone lands
    // beats a larger one elsewhere; at 2.9 it gives way to the centre's 3.5. With nothing else to
    // say, move 150 is still opening and 151 endgame.
    const Case cases[] = {
        {"loss names the most negative zone, first on a tie",
         {},
         {change(white, "基本已死", -0.5)},
         -3.0,
         D4,
         20,
         Stone::black,
         {{1, "上边", 2.0}, {5, "右边", -4.0}, {0, "左上角", -4.0}},
         "这手亏了约 3 目，主要丢在右边"},
        {"loss without a losing zone", {}, {}, -3.5, D4, 20, Stone::black, {{1, "上边", 2.0}}, "这手亏了约 4 目"},
        {"a loss of 2.9 is not a loss",
         mapWith(19, {{Q16, 0.5}}),
         {change(white, "基本已死", -0.3)},
         -2.9,
         D4,
         20,
         Stone::black,
         {},
         "吃掉白 Q16 一带"},
        {"capture needs a group not already dead",
         mapWith(19, {{Q16, 0.7}}),
         {change(white, "基本已死", -0.3)},
         std::nullopt,
         D4,
         20,
         Stone::black,
         {},
         "攻击白 Q16 一带"},
        {"attack while the group still lives",
         mapWith(19, {{Q16, 0.5}}),
         {change(white, "危险，引擎判归对方", -0.15)},
         std::nullopt,
         D4,
         20,
         Stone::black,
         {},
         "攻击白 Q16 一带"},
        {"own group strengthened",
         mapWith(19, {{D4, 0.1}}),
         {change(white, "未定，正在争", -0.14), change(black, "安定", 0.15)},
         std::nullopt,
         D4,
         20,
         Stone::black,
         {},
         "补强黑 D4 一带"},
        {"own group made alive",
         mapWith(19, {{D4, -0.7}}),
         {change(black, "未定，正在争", 0.6)},
         std::nullopt,
         D4,
         20,
         Stone::black,
         {},
         "做活黑 D4 一带"},
        {"gain in the opponent's zone",
         topRightShaded,
         {},
         std::nullopt,
         {16, 2},
         20,
         Stone::black,
         {{4, "中腹", 5.0}, {2, "右上角", 3.0}},
         "打入或侵消对方的右上角"},
        {"gain in one's own zone",
         topRightShaded,
         {},
         std::nullopt,
         {16, 2},
         20,
         Stone::white,
         {{2, "右上角", 3.0}},
         "围住右上角的实地"},
        {"largest zone elsewhere",
         topRightShaded,
         {},
         std::nullopt,
         {16, 2},
         20,
         Stone::black,
         {{4, "中腹", 3.5}, {2, "右上角", 2.9}},
         "抢中腹的大场"},
        {"opening", {}, {}, 1.0, D4, 150, Stone::black, {{4, "中腹", 2.9}}, "布局或整形，归属变化不大"},
        {"endgame", {}, {}, std::nullopt, D4, 151, Stone::black, {}, "官子"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoveFacts::purposeOf(c.before, c.changes, c.score, c.point, c.moveNumber, c.mover, 19, c.zones),
                  QString::fromUtf8(c.expected));
    }
}

// A white stone at G7 and a black one at C3 on 9 x 9; Black plays F7 against the white stone.
GoBoard beforeF7()
{
    // C3 has no value in the maps used with this board, so it reads 0 both times and adds no group
    // item.
    return boardFromRows({".........", ".........", "......O..", ".........", ".........", ".........", "..X......",
                          ".........", "........."});
}

TEST(MoveFacts, DescribesAMoveWithItsChangesAndPurpose)
{
    const Point f7{5, 2};
    const OwnershipMap before = mapWith(9, {{{6, 2}, -0.8}});
    const OwnershipMap after = mapWith(9, {{{6, 2}, -0.1}, {{7, 1}, 1.0}, {{8, 1}, 1.0}, {{7, 0}, 1.0}});
    const QString label = QStringLiteral("实际这手：第 12 手 黑 F7");
    // The map after the move comes first here, the reverse of groupChanges and zoneDeltas. The top
    // right gains 3.0 from the three new points and 0.7 from G7, which goes from −0.8 to −0.1; 3.7
    // prints as 4. The attack is named instead of this gain because group rules come first.
    EXPECT_EQ(MoveFacts::describeMove(after, before, beforeF7(), 2.4, f7, 12, Stone::black, 9, label,
                                      {f7, {6, 1}, {6, 3}}),
              QStringLiteral("【实际这手：第 12 手 黑 F7】\n"
                             "落点：上边三线 F7\n"
                             "后续变化：黑 F7、白 G8、黑 G6（前 3 手）\n"
                             "这手之后：整体约 +2 目；右上角己方约 +4 目；白 G7 一带 1 子：安定 → 未定，正在争\n"
                             "作用：攻击白 G7 一带\n"));

    // A score change under half a point prints no overall item; −0.6 prints with U+2212.
    const QString small = MoveFacts::describeMove(after, before, beforeF7(), 0.4, f7, 12, Stone::black, 9, {});
    EXPECT_TRUE(small.startsWith(QStringLiteral("落点：上边三线 F7\n这手之后：右上角己方约 +4 目；")));
    EXPECT_TRUE(MoveFacts::describeMove(after, before, beforeF7(), -0.6, f7, 12, Stone::black, 9, {})
                    .contains(QStringLiteral("这手之后：整体约 −1 目；")));

    // Without either map only the point and the line of play are known.
    EXPECT_EQ(MoveFacts::describeMove(std::nullopt, before, beforeF7(), 2.4, f7, 12, Stone::black, 9, label, {f7}),
              QStringLiteral("【实际这手：第 12 手 黑 F7】\n落点：上边三线 F7\n后续变化：黑 F7（前 1 手）\n"));
    // The score change is known but goes unprinted too: without both maps the whole effect line
    // and the purpose are left out.
    EXPECT_EQ(MoveFacts::describeMove(after, std::nullopt, beforeF7(), 2.4, f7, 12, Stone::black, 9, {}),
              QStringLiteral("落点：上边三线 F7\n"));
    // Nothing changed: no item line, the purpose still comes.
    EXPECT_EQ(MoveFacts::describeMove(before, before, beforeF7(), std::nullopt, f7, 151, Stone::black, 9, {}),
              QStringLiteral("落点：上边三线 F7\n作用：官子\n"));
}

TEST(MoveFacts, GapListsWhatThePlayedMoveLostAgainstTheFirstChoice)
{
    OwnershipMap played(81, 0.0);
    OwnershipMap first(81, 0.0);
    played[2 * 9 + 6] = -0.75;  // the white stone stays settled after the played move
    first[2 * 9 + 6] = 0.75;    // and dies after the first choice
    setAll(first, 9, {{7, 0}, {8, 0}}, 1.0);
    setAll(first, 9, {{0, 8}, {1, 8}, {0, 7}}, -0.75);
    // In the top right the first choice is ahead by 2.0 on the two corner points and 1.5 on G7, so
    // 3.5 prints as 4 lost. In the bottom left it is behind by 3 * 0.75 = 2.25, hence the 反而多
    // wording for the played move.
    EXPECT_EQ(MoveFacts::describeGap(first, beforeF7(), Stone::black, 9, played, 3.4),
              QStringLiteral("实际这手比 AI 首选亏在：整体差约 3 目；右上角少了约 4 目；左下角反而多约 2 目；"
                             "白 G7 一带 1 子：实际走后是「安定」，首选走后是「基本已死」\n"));
    // Passing one map for both sides removes zone and group items, leaving the overall one. It
    // prints the size of the difference without its sign: −0.6 becomes 1.
    EXPECT_EQ(MoveFacts::describeGap(played, beforeF7(), Stone::black, 9, played, -0.6),
              QStringLiteral("实际这手比 AI 首选亏在：整体差约 1 目\n"));
    // At 0.4 the difference is under half a point and there are no other items, so the moves are
    // called equivalent.
    EXPECT_EQ(MoveFacts::describeGap(played, beforeF7(), Stone::black, 9, played, 0.4),
              QStringLiteral("实际这手与 AI 首选差别很小，可以算同样的选择。\n"));
}

}  // namespace
