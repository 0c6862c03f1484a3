// The variation player as the controller shows it: one notification per change (the clock's steps
// included), none for a step that cannot move, and what the coach is told.
#include "controller_fixture.h"
#include "game_controller_test_seam.h"

namespace {

// Five points stay under the player's eight-stone limit, so the last step is 5.
const std::vector<Point> fivePoints = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
const std::vector<Point> twoPoints = {{0, 0}, {1, 1}};

}  // namespace

class VariationTest : public ControllerTest {
protected:
    // The clock is held so that steps come from tick() and the test's own calls. A timer firing
    // between two expectations would shift both the step and the notification count.
    void SetUp() override
    {
        ControllerTest::SetUp();
        GameControllerTestSeam::holdVariationClock(*c);
    }
    void tick() { GameControllerTestSeam::tick(*c); }
};

TEST_F(VariationTest, EveryChangeNotifiesOnceAndNoMoveNotifiesNothing)
{
    // Starting at step 3 shows three stones at once and counts as a single change.
    c->startVariation(fivePoints, Stone::black, QStringLiteral("t"), true, 3);
    ASSERT_TRUE(c->variationPlaying());
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(c->variationStones().size(), 3u);
    tick();
    EXPECT_EQ(c->variationStep(), 4);
    EXPECT_EQ(notifications, 2);
    // Moving by hand also stops the clock, yet the two changes share one notification.
    c->variationNext();
    EXPECT_EQ(c->variationStep(), 5);
    EXPECT_FALSE(c->variationPlaying());
    EXPECT_EQ(notifications, 3);
    c->variationNext();  // at the end: nothing, no notification
    c->variationLast();
    EXPECT_EQ(notifications, 3);
    // Three changes take the count from 3 to 6: back to step 4, back to step 1, then play switched
    // on, which leaves the step at 1.
    c->variationPrev();
    c->variationFirst();
    EXPECT_EQ(c->variationStep(), 1);
    c->variationTogglePlay();
    EXPECT_TRUE(c->variationPlaying());
    EXPECT_EQ(notifications, 6);
    c->stopVariation();
    EXPECT_FALSE(c->showingVariation());
    EXPECT_FALSE(c->variationPlaying());
    EXPECT_EQ(c->variationStep(), 0);
    EXPECT_EQ(notifications, 7);
    // With no line shown, all three calls must be silent.
    c->stopVariation();
    c->variationNext();
    c->variationTogglePlay();
    EXPECT_EQ(notifications, 7);
}

TEST_F(VariationTest, OutsideReviewTheCoachLogsWhatWasShown)
{
    c->startVariation(twoPoints, Stone::black, QStringLiteral("AI 推荐的下法"));
    EXPECT_EQ(c->events().back().text, QStringLiteral("在棋盘上看了AI 推荐的下法"));
    // An empty label falls back to a general wording in the log.
    c->startVariation(twoPoints, Stone::black, QString());
    EXPECT_EQ(c->events().back().text, QStringLiteral("在棋盘上看了一条 AI 变化"));
    const auto shown = c->events().size();
    // An empty line shows nothing, so no event may be added despite its label.
    c->startVariation({}, Stone::black, QStringLiteral("nothing to show"));
    EXPECT_EQ(c->events().size(), shown);

    // Review is entered from a free-play game with one move. There the line is still shown, but
    // the log must not grow.
    run(c->warmUpEngine());
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(3, 3));
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    const auto logged = c->events().size();
    c->startVariation(twoPoints, Stone::black, QStringLiteral("x"));
    EXPECT_TRUE(c->showingVariation());
    EXPECT_EQ(c->events().size(), logged);
}
