// A new controller's model, and disposal.

#include "controller_fixture.h"
#include "game_controller_test_seam.h"

using ControllerModel = ControllerTest;

// These cases pin what a controller holds before anyone uses it and what disposing of it leaves
// behind. Construction only sets defaults: the engine comes into being through warmUpEngine, so
// until then the hub's list stays empty and no notification goes out. Disposal then has to work
// with or without a running engine.
TEST_F(ControllerModel, NewControllerHoldsTheDefaultGameAndStartsNothing)
{
    EXPECT_EQ(c->rank().label, QStringLiteral("业余3段"));
    EXPECT_EQ(c->rank().profile, QStringLiteral("rank_3d"));
    EXPECT_EQ(c->mode(), GameMode::vsAI);
    EXPECT_EQ(c->humanColor(), Stone::black);
    EXPECT_EQ(c->size(), 19);
    EXPECT_EQ(c->komi(), 7.5);
    EXPECT_EQ(c->game()->size(), 19);
    EXPECT_EQ(c->game()->komi(), 7.5);
    EXPECT_TRUE(c->showTerritory());
    EXPECT_EQ(c->stoneLabelMode(), StoneLabelMode::none);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), -1);
    EXPECT_FALSE(c->engineReady());
    EXPECT_FALSE(c->engineReady());
    EXPECT_FALSE(c->isOver());
    EXPECT_TRUE(c->isHumanTurn());
    EXPECT_FALSE(c->canUndo());
    // Work queued by the constructor would surface only once the event loop runs, so the checks
    // for silence come after this wait.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(hub.engines.empty());
    EXPECT_FALSE(QFile::exists(home.home() + "/.quorvel"));
}

TEST_F(ControllerModel, DisposalWithoutAnEngineAndTwice)
{
    c->dispose();
    c->dispose();
    EXPECT_TRUE(GameControllerTestSeam::disposed(*c));
}

TEST_F(ControllerModel, DisposalStopsTheEngineAndLetsItGo)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(c->engineReady());
    auto *e = hub.current();
    c->dispose();
    EXPECT_TRUE(e->stopped);
    EXPECT_FALSE(c->engineReady());
    // The hub shares ownership of its engines, so its own references go first; the live count then
    // reaches 0 only if the controller has let go too. The raw pointer e must not be used after
    // this.
    hub.engines.clear();
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(hub.liveEngines, 0);
}
