// A whole 9x9 game through the controller against the stand-in engine program (real processes),
// and no engine process left once the controller is disposed.

#include "controller/game_controller.h"
#include "engine/engine_bootstrap.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "game_controller_test_seam.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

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

// 重新开始 while a background job waits on an engine that stopped answering: the new board shows at
// once, and when the engine gives the job's command up (past its time limit) that failure is none
// of the new game's: no error is shown, and the AI plays the next game on a new engine. (In free
// play, where no AI turn sends the engine anything of its own.)
TEST(StandinGame, ANewGameOverABackgroundJobStuckInTheEngine)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_HANG_ON", "undo");  // the background job's first step away
    GameController c([&box]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
        std::unique_ptr<GoEngine> engine = co_await createBundledEngine(box.places());
        if (auto *local = dynamic_cast<LocalKataGoEngine *>(engine.get())) {
            EngineTimings timings;
            timings.channel.quickLimit = std::chrono::seconds(2);
            local->setTimings(timings);
        }
        co_return engine;
    });
    testsupport::runTask(c.warmUpEngine(), std::chrono::seconds(60));
    testsupport::runTask(c.setMode(GameMode::freePlay));
    ASSERT_TRUE(c.engineReady());
    c.setBackgroundEnabled(true);
    ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{2, 2})));
    ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{6, 6})));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return GameControllerTestSeam::background(c).jobEnd
                   && transcriptCommands(box.support() + QStringLiteral("/gtp_analysis.log")).contains("undo");
        },
        std::chrono::seconds(30)));
    box.unsetEnv("QUORVEL_FAKE_KATAGO_HANG_ON");

    auto restart = c.newGame();
    EXPECT_TRUE(c.game()->moves().empty());  // before the engine has let the job go
    testsupport::runTask(std::move(restart), std::chrono::seconds(30));
    ASSERT_TRUE(testsupport::waitFor([&] { return !GameControllerTestSeam::background(c).jobEnd; },
                                     std::chrono::seconds(30)));
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();

    testsupport::runTask(c.setMode(GameMode::vsAI), std::chrono::seconds(60));
    ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{4, 4}), std::chrono::seconds(60)));
    EXPECT_EQ(c.game()->moves().size(), 2u);
    EXPECT_FALSE(c.errorMessage());
    c.dispose();
    EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

// A board-size change whose new size kills the engine (a network replaced while the program runs:
// KataGo loads it again for the new size and dies on it). The engine is started again at once:
// when that works, the AI's turn follows; when it cannot, the screen says why and the engine is
// not ready.
TEST(StandinGame, ABoardSizeChangeThatKillsTheEngine)
{
    for (const bool everyLaunch : {false, true}) {
        SCOPED_TRACE(everyLaunch ? "every engine dies on it" : "only the first engine dies on it");
        EngineSandbox box;
        box.layRuntime();
        const QString network = box.runtime() + QStringLiteral("/models/normal.bin.gz");
        box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_ON", QStringLiteral("boardsize 13"));
        box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_CODE", QStringLiteral("134"));
        box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_REASON",
                   QStringLiteral("Error loading or parsing model file %1: Error while ungzipping file, reached "
                                  "unexpected end of input. File: %1")
                       .arg(network));
        if (!everyLaunch)
            box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_FIRST_LAUNCH_MARKER", box.home() + QStringLiteral("/crashed"));
        GameController c([&box]() { return createBundledEngine(box.places()); });
        testsupport::runTask(c.newGame(9));
        // 执白: the AI opens every game.
        testsupport::runTask(c.setHumanColor(Stone::white), std::chrono::seconds(60));
        ASSERT_EQ(c.game()->moves().size(), 1u);

        testsupport::runTask(c.newGame(13), std::chrono::seconds(60));
        EXPECT_EQ(c.size(), 13);
        EXPECT_FALSE(c.engineRestarting());
        EXPECT_FALSE(c.aiThinking());
        if (!everyLaunch) {
            EXPECT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
            EXPECT_TRUE(c.engineReady());
            EXPECT_EQ(c.game()->moves().size(), 1u);  // the AI's opening move on the new board
            EXPECT_EQ(GameControllerTestSeam::engineBelief(c).syncedMoves(), 1);
        } else {
            ASSERT_TRUE(c.errorMessage());
            EXPECT_TRUE(c.errorMessage()
                            ->startsWith(QStringLiteral("开新局失败：GoEngineException: AI 引擎进程崩溃了（信号 6）："
                                                        "Error loading or parsing model file ")))
                << c.errorMessage()->toStdString();
            ASSERT_TRUE(c.errorFailure());
            EXPECT_EQ(c.errorFailure()->kind, EngineFailure::Kind::exited);
            EXPECT_FALSE(c.engineReady());
            EXPECT_TRUE(c.game()->moves().empty());
        }
        c.dispose();
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
        EXPECT_TRUE(testsupport::waitForDetachedWork());
    }
}

// An engine process the system kills while nothing waits on it: the screen says so at once, in
// the words of how it ended, the engine is not ready and its other process ends too (the engine
// is given up); the next move starts a new engine.
TEST(StandinGame, AnEngineKilledAtRestIsShownAtOnce)
{
    EngineSandbox box;
    box.layRuntime();
    GameController c([&box]() { return createBundledEngine(box.places()); });
    testsupport::runTask(c.warmUpEngine(), std::chrono::seconds(60));
    testsupport::runTask(c.newGame(9));
    // The play process is the one given the human-imitation network.
    for (const bool killPlay : {true, false}) {
        SCOPED_TRACE(killPlay ? "the play process" : "the analysis process");
        ASSERT_TRUE(c.engineReady());
        const QList<qint64> pids = engineChildPids();
        ASSERT_EQ(pids.size(), 2);
        const auto isPlay = [](qint64 pid) {
            return EngineSandbox::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("-human-model");
        };
        const qint64 victim = isPlay(pids.front()) == killPlay ? pids.front() : pids.back();
        ::kill(pid_t(victim), SIGKILL);
        ASSERT_TRUE(testsupport::waitFor([&] { return c.errorMessage().has_value(); }, std::chrono::seconds(10)));
        EXPECT_EQ(*c.errorMessage(), QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"));
        EXPECT_FALSE(c.engineReady());
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(10)));

        const std::size_t before = c.game()->moves().size();
        int x = 4;  // on the first free point of the diagonal from 4-4
        while (c.game()->board().stoneAt(x, x) != Stone::empty)
            --x;
        ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{x, x}), std::chrono::seconds(60)));
        EXPECT_EQ(c.game()->moves().size(), before + 2);
        EXPECT_FALSE(c.errorMessage());
        EXPECT_TRUE(c.engineReady());
    }
    c.dispose();
    EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}
