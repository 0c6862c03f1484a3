// The variation player, driven by a fake clock (each tick stands for 750 ms).
#include "support/game_controller_test_access.h"
#include "controller_fixture.h"
#include "controller_two_access.h"

namespace {

std::vector<Point> diagonal(int n)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Point{i, i});
    return points;
}

}  // namespace

class VariationTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c->variationIntervalMs = 3600 * 1000; // the real timer never fires; ticks are driven by hand
    }
    void tick() { ControllerTwoAccess::tick(*c); }
};

TEST_F(VariationTest, KeepsEightStonesAndClampsTheFirstStep)
{
    struct Row {
        int points, initialStep, kept, step;
    } rows[] = {{10, 1, 8, 1}, {10, 0, 8, 1}, {10, 20, 8, 8}, {3, 2, 3, 2}};
    for (const Row &r : rows) {
        c->startVariation(diagonal(r.points), Stone::white, QStringLiteral("t"), false, r.initialStep);
        EXPECT_EQ(int(c->variationMoves.size()), r.kept);
        EXPECT_EQ(c->variationStep, r.step);
    }
    const auto stones = c->variationStones();
    ASSERT_EQ(stones.size(), 2u);
    EXPECT_EQ(stones[0], (NumberedStone{Stone::white, Point{0, 0}, 1}));
    EXPECT_EQ(stones[1], (NumberedStone{Stone::black, Point{1, 1}, 2}));
    c->startVariation({}, Stone::black, QStringLiteral("t"));
    EXPECT_FALSE(c->showingVariation());
}

TEST_F(VariationTest, AutoplayRunsToTheLastStoneAndStops)
{
    c->startVariation(diagonal(8), Stone::black, QStringLiteral("t"));
    EXPECT_TRUE(c->variationPlaying());
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(c->variationStep, 8);
    EXPECT_TRUE(c->variationPlaying());
    tick();
    EXPECT_EQ(c->variationStep, 8);
    EXPECT_FALSE(c->variationPlaying());
    EXPECT_NE(c->variationTimer, nullptr); // the stopped timer stays until the variation goes

    // Toggling at the end plays again from the first stone.
    c->variationTogglePlay();
    EXPECT_EQ(c->variationStep, 1);
    EXPECT_TRUE(c->variationPlaying());
    tick();
    c->variationTogglePlay();
    EXPECT_FALSE(c->variationPlaying());
    EXPECT_EQ(c->variationStep, 2);

    // A variation that starts at its last stone does not play.
    c->startVariation(diagonal(3), Stone::black, QStringLiteral("t"), true, 3);
    EXPECT_FALSE(c->variationPlaying());
}

TEST_F(VariationTest, SteppingStopsAutoplayAndStaysInBounds)
{
    c->startVariation(diagonal(5), Stone::black, QStringLiteral("t"), true, 3);
    ASSERT_TRUE(c->variationPlaying());
    c->variationNext();
    EXPECT_EQ(c->variationStep, 4);
    EXPECT_FALSE(c->variationPlaying());
    c->variationLast();
    EXPECT_EQ(c->variationStep, 5);
    const int before = notifications;
    c->variationNext(); // at the end: nothing, no notification
    c->variationLast();
    EXPECT_EQ(notifications, before);
    c->variationPrev();
    EXPECT_EQ(c->variationStep, 4);
    c->variationFirst();
    EXPECT_EQ(c->variationStep, 1);
    c->variationPrev();
    EXPECT_EQ(c->variationStep, 1);
    c->stopVariation();
    EXPECT_FALSE(c->showingVariation());
    EXPECT_EQ(c->variationStep, 0);
    c->variationNext();
    EXPECT_EQ(c->variationStep, 0);
}

TEST_F(VariationTest, OutsideReviewTheCoachLogsWhatWasShown)
{
    c->startVariation(diagonal(2), Stone::black, QStringLiteral("AI 推荐的下法"));
    EXPECT_EQ(c->events.back().text, QStringLiteral("在棋盘上看了AI 推荐的下法"));
    c->startVariation(diagonal(2), Stone::black, QString());
    EXPECT_EQ(c->events.back().text, QStringLiteral("在棋盘上看了一条 AI 变化"));
    const auto logged = c->events.size();
    testsupport::arrangeReview(*c).reviewing = true;
    c->startVariation(diagonal(2), Stone::black, QStringLiteral("x"));
    EXPECT_EQ(c->events.size(), logged);
    testsupport::arrangeReview(*c).reviewing = false;
}
