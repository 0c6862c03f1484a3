// A whole 9x9 game through the controller against the stand-in engine program (real processes),
// and no engine process left once the controller is disposed.

#include "controller/game_controller.h"
#include "engine/engine_bootstrap.h"
#include "engine_sandbox.h"
#include "run_task.h"

#include <gtest/gtest.h>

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
            ASSERT_EQ(c.engineBelief().syncedMoves(), int(c.game()->moves().size()));
        }
        if (!c.isOver())
            c.resign();
        EXPECT_TRUE(c.isOver());
        EXPECT_FALSE(c.errorMessage());
        EXPECT_GT(c.game()->moves().size(), 20u);
        EXPECT_GE(liveEngineChildren(), 1);
        c.dispose();
        const bool gone = [&] {
            QElapsedTimer clock;
            clock.start();
            while (liveEngineChildren() > 0 && clock.elapsed() < 15000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
            return liveEngineChildren() == 0;
        }();
        EXPECT_TRUE(gone);
        EXPECT_TRUE(testsupport::waitForDetachedWork());  // the engine's stop
    }
    EXPECT_EQ(liveEngineChildren(), 0);
}
