// A whole 9x9 game through the controller against the stand-in engine program (real processes),
// and no engine process left once the controller is disposed.

#include "controller/game_controller.h"
#include "engine/engine_bootstrap.h"
#include "engine_sandbox.h"
#include "game_controller_test_seam.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The human's move: the first empty point (row by row) that is legal and not an own eye.
std::optional<Point> humanChoice(const GoGame &game)
{
    const int n = game.size();
    const Stone me = game.toPlay();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (game.board().stoneAt(x, y) != Stone::empty)
                continue;
            bool ownEye = true;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int ax = x + dx, ay = y + dy;
                if (ax >= 0 && ay >= 0 && ax < n && ay < n && game.board().stoneAt(ax, ay) != me)
                    ownEye = false;
            }
            GoBoard trial = game.board();
            if (!ownEye && trial.play(x, y, me).ok)
                return Point{x, y};
        }
    }
    return std::nullopt;
}

}  // namespace

TEST(StandinGame, NineByNineGamePlayedToItsEnd)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "7");
    {
        GameController c([&box]() { return createBundledEngine(box.places()); });
        testsupport::runTask(c.newGame(9));
        int turns = 0;
        while (!c.isOver() && turns < 150) {
            ++turns;
            ASSERT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
            const auto point = humanChoice(*c.game());
            if (point)
                ASSERT_TRUE(testsupport::runTask(c.humanPlay(*point), std::chrono::seconds(60)));
            else
                testsupport::runTask(c.pass(), std::chrono::seconds(60));
            // The engine holds what the controller believes after each exchange.
            ASSERT_EQ(GameControllerTestSeam::engineBelief(c).syncedMoves(), int(c.game()->moves().size()));
        }
        if (!c.isOver())
            c.resign();
        EXPECT_TRUE(c.isOver());
        EXPECT_FALSE(c.errorMessage());
        EXPECT_GT(c.game()->moves().size(), 20u);
        EXPECT_GE(liveEngineChildren(), 1);
        c.dispose();
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
        EXPECT_TRUE(testsupport::waitForDetachedWork());  // the engine's stop
    }
    EXPECT_EQ(liveEngineChildren(), 0);
}

// An engine that never answers the AI's move holds nothing: leaving the game ends the wait at
// once, the silent engine is stopped, and a new one plays the next game.
TEST(StandinGame, LeavingAGameWhoseEngineFellSilent)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(GameController &)> leave;
    };
    const Case cases[] = {
        {"a new game", [](GameController &c) { return c.newGame(); }},
        {"a switch to free play",
         [](GameController &c) -> QCoro::Task<> {
             co_await c.setMode(GameMode::freePlay);
             co_await c.setMode(GameMode::vsAI);
         }},
        {"the other colour", [](GameController &c) { return c.setHumanColor(Stone::white); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EngineSandbox box;
        box.layRuntime();
        box.setEnv("QUORVEL_FAKE_KATAGO_HANG_ON", "genmove");
        GameController c([&box]() { return createBundledEngine(box.places()); });
        testsupport::runTask(c.newGame(9));
        auto move = [](GameController &c) -> QCoro::Task<> { co_await c.humanPlay(Point{2, 2}); };
        toolkit::startDetached(move(c), "test");
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return c.aiThinking() && GameControllerTestSeam::engineStatus(c) == EngineStatus::thinking; },
            std::chrono::seconds(30)));
        box.unsetEnv("QUORVEL_FAKE_KATAGO_HANG_ON");

        // Well within the two minutes the engine has for its move.
        testsupport::runTask(k.leave(c), std::chrono::seconds(20));
        EXPECT_FALSE(c.aiThinking());
        EXPECT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
        EXPECT_FALSE(c.engineRestarting());
        ASSERT_TRUE(testsupport::waitFor([&] { return c.engineReady() && !c.aiThinking(); }, std::chrono::seconds(30)));
        EXPECT_EQ(liveEngineChildren(), 2);  // the new engine's two processes, the silent ones gone

        // The new engine plays.
        const int before = int(c.game()->moves().size());
        ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{4, 4}), std::chrono::seconds(60)));
        EXPECT_EQ(int(c.game()->moves().size()), before + 2);
        EXPECT_FALSE(c.errorMessage());
        c.dispose();
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
        EXPECT_TRUE(testsupport::waitForDetachedWork());
    }
}
