// The variation player alone: what it keeps of a line, stepping by hand, and its clock (driven by
// hand, each tick standing for one period, and once for real).
#include "controller/variation_player.h"

#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

std::vector<Point> diagonal(int n)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Point{i, i});
    return points;
}

class VariationPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        player.setInterval(3600 * 1000);  // the real clock never fires; ticks are driven by hand
        QObject::connect(&player, &VariationPlayer::advanced, [this] { ++advances; });
    }
    VariationPlayer player;
    int advances = 0;
};

}  // namespace

TEST_F(VariationPlayerTest, KeepsEightStonesAndClampsTheFirstStep)
{
    struct Row {
        int points, initialStep, kept, step;
    } rows[] = {{10, 1, 8, 1}, {10, 0, 8, 1}, {10, 20, 8, 8}, {3, 2, 3, 2}};
    for (const Row &r : rows) {
        player.start(diagonal(r.points), Stone::white, QStringLiteral("t"), false, r.initialStep);
        EXPECT_EQ(int(player.line().moves.size()), r.kept);
        EXPECT_EQ(player.line().step, r.step);
    }
    EXPECT_EQ(player.stones(),
              (std::vector<NumberedStone>{{Stone::white, Point{0, 0}, 1}, {Stone::black, Point{1, 1}, 2}}));
    EXPECT_TRUE(player.start({}, Stone::black, QStringLiteral("t"), true, 1));  // a line was shown
    EXPECT_FALSE(player.showing());
    EXPECT_FALSE(player.playing());
}

TEST_F(VariationPlayerTest, StoppingForgetsTheWholeLine)
{
    player.start(diagonal(5), Stone::white, QStringLiteral("t"), true, 2);
    player.placeInGame(Point{3, 3}, true, 40);
    EXPECT_TRUE(player.stop());
    EXPECT_EQ(player.line(), VariationLine{});
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.stop());  // nothing was shown
    // A new line does not inherit where the last one stood in the game.
    player.start(diagonal(5), Stone::white, QStringLiteral("t"), false, 1);
    player.placeInGame(Point{3, 3}, true, 40);
    player.start(diagonal(2), Stone::black, QStringLiteral("u"), false, 1);
    EXPECT_FALSE(player.line().replacedPoint);
    EXPECT_FALSE(player.line().isActual);
    EXPECT_EQ(player.line().offset, 0);
}

TEST_F(VariationPlayerTest, TheClockRunsToTheLastStoneAndStops)
{
    player.start(diagonal(8), Stone::black, QStringLiteral("t"), true, 1);
    EXPECT_TRUE(player.playing());
    for (int i = 0; i < 7; ++i)
        player.tick();
    EXPECT_EQ(player.line().step, 8);
    EXPECT_TRUE(player.playing());
    player.tick();
    EXPECT_EQ(player.line().step, 8);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(advances, 8);
    player.tick();  // a stopped clock does not step
    EXPECT_EQ(advances, 8);

    // Toggling at the end plays again from the first stone.
    EXPECT_TRUE(player.togglePlay());
    EXPECT_EQ(player.line().step, 1);
    EXPECT_TRUE(player.playing());
    player.tick();
    EXPECT_TRUE(player.togglePlay());
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.line().step, 2);

    // A line that starts at its last stone does not play.
    player.start(diagonal(3), Stone::black, QStringLiteral("t"), true, 3);
    EXPECT_FALSE(player.playing());
    player.stop();
    EXPECT_FALSE(player.togglePlay());
}

TEST_F(VariationPlayerTest, SteppingStopsTheClockAndStaysInBounds)
{
    player.start(diagonal(5), Stone::black, QStringLiteral("t"), true, 3);
    ASSERT_TRUE(player.playing());
    struct Row {
        bool (VariationPlayer::*step)();
        bool moved;
        int to;
    } rows[] = {{&VariationPlayer::next, true, 4},      {&VariationPlayer::last, true, 5},
                {&VariationPlayer::next, false, 5},     {&VariationPlayer::last, false, 5},
                {&VariationPlayer::previous, true, 4},  {&VariationPlayer::first, true, 1},
                {&VariationPlayer::previous, false, 1}, {&VariationPlayer::first, false, 1}};
    for (const Row &r : rows) {
        EXPECT_EQ((player.*r.step)(), r.moved) << r.to;
        EXPECT_EQ(player.line().step, r.to);
        EXPECT_FALSE(player.playing());
    }
    player.stop();
    EXPECT_FALSE(player.next());
    EXPECT_EQ(player.line().step, 0);
}

TEST_F(VariationPlayerTest, TheRealClockPlaysTheLineThrough)
{
    player.setInterval(1);
    player.start(diagonal(4), Stone::black, QStringLiteral("t"), true, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return !player.playing(); }, std::chrono::seconds(10)));
    EXPECT_EQ(player.line().step, 4);
}
