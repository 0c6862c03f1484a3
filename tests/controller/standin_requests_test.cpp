// The screen's requests through the stand-in engine program (real processes): the suggestions on a
// symmetric position, and a judgement whose search ended with the engine's analysis process.

#include "controller/game_controller.h"
#include "engine/engine_bootstrap.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "run_task.h"
#include "toolkit/tasks.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The stand-in engine program with the given budgets for its timed searches.
GameController::EngineFactory engineWithBudgets(const EngineSandbox &box, std::chrono::milliseconds budget)
{
    return [&box, budget]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
        std::unique_ptr<GoEngine> engine = co_await createBundledEngine(box.places());
        EngineTimings timings;
        timings.evaluateBudget = timings.deepBudget = budget;
        dynamic_cast<LocalKataGoEngine &>(*engine).setTimings(timings);
        co_return engine;
    };
}

// On the empty board two points are the same idea when they lie as far from their nearest edges.
std::pair<int, int> edgeDistances(Point p, int size)
{
    const int a = std::min(p.x, size - 1 - p.x);
    const int b = std::min(p.y, size - 1 - p.y);
    return {std::min(a, b), std::max(a, b)};
}

}  // namespace

// AI 支招 on the empty board: three different ideas, ranked ① ② ③, not one idea turned three ways.
TEST(StandinRequests, SuggestionsOnTheEmptyBoardAreThreeDifferentIdeas)
{
    EngineSandbox box;
    box.layRuntime();
    GameController c(engineWithBudgets(box, std::chrono::milliseconds(400)));
    testsupport::runTask(c.newGame(19));
    ASSERT_TRUE(c.isHumanTurn());
    testsupport::runTask(c.requestSuggestions(), std::chrono::seconds(60));
    ASSERT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
    const std::vector<MoveSuggestion> &shown = c.suggestions();
    ASSERT_EQ(shown.size(), 3u);
    QStringList named;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].order, int(i));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(edgeDistances(shown[i].point, 19), edgeDistances(shown[j].point, 19)) << i << " and " << j;
        named.append(QString::fromStdString(coordLabel(shown[i].point, 19)));
    }
    EXPECT_EQ(c.events().back().text,
              QStringLiteral("点了 AI 支招，推荐 ① %1 ② %2 ③ %3").arg(named[0], named[1], named[2]));
    c.dispose();
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

// The analysis process ends in the middle of a judgement: what it reported so far is a shallow
// search, not the judgement. The screen says the judgement failed; the next one starts the engine
// again and is whole.
TEST(StandinRequests, AJudgementCutShortByTheEnginesEndShowsNoResult)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_ONLY", "analysis");
    box.setEnv("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE", "300");
    // The first analysis process ends in place of its second report; the next one runs on.
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO", "1");
    box.setEnv("QUORVEL_FAKE_KATAGO_CRASH_FIRST_LAUNCH_MARKER", box.home() + QStringLiteral("/analysis-ended"));
    // Only the visit target, or the process's end, ends a search.
    GameController c(engineWithBudgets(box, std::chrono::minutes(5)));
    testsupport::runTask(c.newGame(9));
    testsupport::runTask(c.requestJudge(), std::chrono::seconds(60));
    EXPECT_FALSE(c.judgeResult()) << "a result of " << c.judgeResult()->visits << " visits";
    ASSERT_TRUE(c.errorMessage());
    EXPECT_TRUE(c.errorMessage()->startsWith(QStringLiteral("判定失败："))) << c.errorMessage()->toStdString();
    EXPECT_FALSE(c.positionBusy());

    testsupport::runTask(c.requestJudge(), std::chrono::seconds(60));
    ASSERT_TRUE(c.judgeResult());
    EXPECT_EQ(c.judgeResult()->visits, LocalKataGoEngine::evaluateVisits);
    EXPECT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
    c.dispose();
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

// The analysis process stops answering (SIGSTOP, as a stuck GPU driver leaves it) while the
// position judgement waits: left by the player, the board takes a move at once and the AI
// answers from an engine started anew; not left, the judgement fails within the limit of the
// command it waits for, not two minutes.
TEST(StandinRequests, AStoppedAnalysisProcessHoldsTheBoardOnlyMoments)
{
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "left by the player" : "waited out");
        EngineSandbox box;
        box.layRuntime();
        box.setEnv("QUORVEL_FAKE_KATAGO_ONLY", "analysis");
        box.setEnv("QUORVEL_FAKE_KATAGO_STOP_ON", "kata-set-param maxVisits 1500");
        GameController c([&box]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
            std::unique_ptr<GoEngine> engine = co_await createBundledEngine(box.places());
            EngineTimings timings;
            timings.channel.quickLimit = std::chrono::seconds(3);
            timings.channel.killAfter = std::chrono::milliseconds(500);
            dynamic_cast<LocalKataGoEngine &>(*engine).setTimings(timings);
            co_return engine;
        });
        testsupport::runTask(c.newGame(9));
        ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{4, 4}), std::chrono::seconds(60)));
        QElapsedTimer clock;
        clock.start();
        toolkit::startDetached(c.requestAnalysis(), "test");
        ASSERT_TRUE(c.positionBusy());
        testsupport::waitFor([] { return false; }, std::chrono::milliseconds(500));
        if (leave) {
            c.leavePositionRequest();
            EXPECT_TRUE(testsupport::waitFor([&] { return !c.positionBusy(); }, std::chrono::seconds(1)));
            EXPECT_TRUE(c.positionRequestLeft());
            ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{2, 6}), std::chrono::seconds(30)));
            EXPECT_EQ(c.game()->moves().size(), 4u);
            EXPECT_FALSE(c.errorMessage()) << c.errorMessage()->toStdString();
            EXPECT_FALSE(c.positionEval());
        } else {
            ASSERT_TRUE(testsupport::waitFor([&] { return !c.positionBusy(); }, std::chrono::seconds(10)));
            EXPECT_LT(clock.elapsed(), 8000);
            ASSERT_TRUE(c.errorMessage());
            EXPECT_EQ(*c.errorMessage(),
                      QStringLiteral("形势判断失败：GoEngineException: AI 引擎无响应：kata-set-param maxVisits 1500 超过 3 秒没有回复"));
            ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{2, 6}), std::chrono::seconds(30)));
            EXPECT_EQ(c.game()->moves().size(), 4u);
        }
        c.dispose();
        EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(15)));
        EXPECT_TRUE(testsupport::waitForDetachedWork());
    }
}
