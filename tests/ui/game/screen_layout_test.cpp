#include "ui/game/screen_layout.h"

#include <gtest/gtest.h>

using namespace layout;

TEST(ScreenLayout, ArrangementByShape)
{
    struct Case {
        double w, h;
        bool focus;
        Arrangement expected;
    };
    const Case cases[] = {
        {1360, 820, false, Arrangement::landscape}, {1150, 1000, false, Arrangement::landscape},  // exactly 1.15
        {1149, 1000, false, Arrangement::portrait}, {900, 1000, false, Arrangement::portrait},
        {1360, 820, true, Arrangement::focus},      {500, 0, false, Arrangement::portrait},  // no ratio
        {0, 0, false, Arrangement::portrait},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseArrangement(c.w, c.h, c.focus), c.expected) << c.w << "x" << c.h;
}

TEST(ScreenLayout, LandscapeColumns)
{
    struct Case {
        LandscapeInput in;
        double left, right, board;
        bool rail, railToggle, collapsible;
        double barLift;
    };
    const Case cases[] = {
        {{1300, 700}, 240, 300, 680, false, false, false, 12},
        {{1100, 700}, 72, 300, 680, true, false, false, 12},  // tight: the rail without its toggle
        {{1000, 800}, 72, 300, 620, true, false, true, 172},
        {{2000, 900}, 240, 560, 880, false, false, false, 12},
        {{1360, 800, false, false, true}, 72, 400, 780, true, true, false, 12},  // the user's rail keeps its toggle
        {{1300, 700, false, true}, 0, 489.6, 680, false, false, false, 12},      // review: no left side, no collapse
        {{1000, 800, true}, 0, 300, 692, false, false, false, 100},              // study mode: likewise
        {{1000, 800, false, false, false, true}, 72, 44, 780, true, false, false, 12},  // right column collapsed
        {{700, 680, false, false}, 72, 44, 576, true, false, false, 96},  // too narrow: the right side is squeezed
    };
    for (const Case &c : cases) {
        const LandscapeColumns got = landscapeColumns(c.in);
        SCOPED_TRACE(testing::Message() << c.in.width << "x" << c.in.height);
        EXPECT_DOUBLE_EQ(got.left, c.left);
        EXPECT_DOUBLE_EQ(got.right, c.right);
        EXPECT_DOUBLE_EQ(got.board, c.board);
        EXPECT_EQ(got.rail, c.rail);
        EXPECT_EQ(got.railToggle, c.railToggle);
        EXPECT_EQ(got.collapsible, c.collapsible);
        EXPECT_DOUBLE_EQ(got.barLift, c.barLift);
    }
    EXPECT_TRUE(landscapeColumns({700, 680}).forced);
    EXPECT_FALSE(landscapeColumns({1000, 800}).forced);
}

TEST(ScreenLayout, CenterColumnShowsTheInfoBarWhenFiftyPixelsAreFree)
{
    EXPECT_EQ(centerColumn(628, 800).board, 620);
    EXPECT_TRUE(centerColumn(628, 800).infoBar);   // 160 px free under the board
    EXPECT_FALSE(centerColumn(752, 700).infoBar);  // the board takes the full height
    EXPECT_TRUE(centerColumn(600, 662).infoBar);   // exactly 50 px
    EXPECT_FALSE(centerColumn(600, 661).infoBar);
}

TEST(ScreenLayout, Portrait)
{
    const PortraitLayout p = portraitLayout({800, 1000});
    EXPECT_DOUBLE_EQ(p.actionBar, 52);
    EXPECT_DOUBLE_EQ(p.board, 730);
    EXPECT_DOUBLE_EQ(p.drawerMax, 0.73);
    EXPECT_FALSE(p.open);
    EXPECT_DOUBLE_EQ(p.drawerHeight, 182);
    EXPECT_DOUBLE_EQ(p.drawerBottom, 52);
    EXPECT_DOUBLE_EQ(p.statusWidth, 710);

    const PortraitLayout open = portraitLayout({800, 1000, 0, 0, drawerOpenFraction(p.drawerMax, 1000)});
    EXPECT_TRUE(open.open);
    EXPECT_DOUBLE_EQ(open.drawerExtra, 450);
    // The drawer never grows past its room, and a keyboard lifts it.
    const PortraitLayout full = portraitLayout({800, 1000, 20, 300, 0.99});
    EXPECT_DOUBLE_EQ(full.actionBar, 72);
    EXPECT_DOUBLE_EQ(full.drawerExtra, full.drawerRoom);
    EXPECT_DOUBLE_EQ(full.drawerBottom, 300);
    // Without the action bar (review) the drawer stands on the bottom inset and gains the bar's room.
    const PortraitLayout bare = portraitLayout({800, 1000, 20, 0, 0.3, false});
    EXPECT_DOUBLE_EQ(bare.drawerBottom, 20);
    EXPECT_DOUBLE_EQ(bare.drawerRoom, 1000 - 20 - 182 - 36);
    EXPECT_DOUBLE_EQ(bare.drawerHeight, 182 + 300);
    EXPECT_DOUBLE_EQ(bare.board, 710);  // as with the bar
    // A tiny window keeps a 220-px board and no drawer room.
    const PortraitLayout tiny = portraitLayout({300, 400});
    EXPECT_DOUBLE_EQ(tiny.board, 220);
    EXPECT_DOUBLE_EQ(tiny.drawerMax, 0.325);
    EXPECT_DOUBLE_EQ(portraitLayout({300, 0}).drawerMax, 0);
}

TEST(ScreenLayout, DrawerFractions)
{
    EXPECT_DOUBLE_EQ(drawerOpenFraction(0.73, 1000), 0.45);
    EXPECT_DOUBLE_EQ(drawerOpenFraction(0.73, 2000), 0.23);  // 460 px at most
    EXPECT_DOUBLE_EQ(drawerOpenFraction(0.3, 0), 0.3);
    EXPECT_DOUBLE_EQ(drawerOpenFraction(0.6, 0), 0.45);  // not measured yet
    EXPECT_DOUBLE_EQ(reviewOpenRatio(0.73, 1000), 0.158);
    EXPECT_DOUBLE_EQ(reviewOpenRatio(0.1, 1000), 0.1);
    EXPECT_DOUBLE_EQ(reviewOpenRatio(0.6, 0), 0.45);
}

TEST(ScreenLayout, DrawerDragAndRelease)
{
    struct Drag {
        double ratio, dy, page, max, expected;
    };
    const Drag drags[] = {
        {0, -100, 1000, 0.73, 0.4},     // from shut, starting at 0.3
        {0.4, 250, 1000, 0.73, 0},      // below 0.18 shuts it
        {0.5, -500, 1000, 0.73, 0.73},  // clamped to the largest fraction
        {0.5, -0.1, 0, 0.73, 0.6},      // an unmeasured page counts as 1 px
    };
    for (const Drag &d : drags)
        EXPECT_NEAR(dragDrawer(d.ratio, d.dy, d.page, d.max), d.expected, 1e-9) << d.ratio << " " << d.dy;

    struct Release {
        double ratio, velocity, max, expected;
    };
    const Release releases[] = {
        {0.3, 0, 0.73, 0.45},     // slow: nearest stop
        {0.5, 700, 0.73, 0},      // fling down shuts it from anywhere
        {0.2, -700, 0.73, 0.73},  // fling up opens it fully
        {0.6, 620, 0.73, 0.73},   // exactly 620 px/s is not a fling
        {0.2, 0, 0.4, 0},         // a tie goes to the earlier stop
        {0.2, 0, 0.3, 0.3},       // stops are 0, min(max, 0.45) and max
    };
    for (const Release &r : releases)
        EXPECT_DOUBLE_EQ(settleDrawer(r.ratio, r.velocity, r.max), r.expected) << r.ratio << " " << r.velocity;
}
