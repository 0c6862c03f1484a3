// The coach's engine-facing fact sheets through the stand-in engine program (real processes):
// the biggest mistake in detail and a what-if question, each leaving the engine on the game, and
// the facts of every move built in the background while a game is played.

#include "controller/game_controller.h"
#include "engine/engine_bootstrap.h"
#include "engine/local_katago_engine.h"
#include "engine_sandbox.h"
#include "game_controller_test_seam.h"
#include "run_task.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/question_brief.h"

#include <gtest/gtest.h>

TEST(StandinFacts, MistakeDetailsAndWhatIfOnANineteenBoard)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "11");
    GameController c([&box]() { return createBundledEngine(box.places()); });
    testsupport::runTask(c.setMode(GameMode::freePlay));
    // Twenty quiet moves: Black along row 3, White along row 15, never touching.
    for (int i = 0; i < 20; ++i) {
        const Point p = i % 2 == 0 ? Point{2 + i / 2, 3} : Point{2 + i / 2, 15};
        ASSERT_TRUE(testsupport::runTask(c.humanPlay(p), std::chrono::seconds(60)));
    }

    std::vector<MoveAnalysis> analyses{{0, std::nullopt, std::nullopt, 0.5, 0, 0, 0}};
    for (int n = 1; n <= 20; ++n) {
        const Move &m = c.game()->moves()[std::size_t(n - 1)];
        analyses.push_back({n, m.color, m.point, 0.5, 0, n == 9 ? 0.15 : 0.0, n == 9 ? 6.0 : 0.0});
    }
    const std::optional<QString> worst = testsupport::runTask(c.worstMoveFacts(analyses), std::chrono::seconds(120));
    ASSERT_TRUE(worst);
    EXPECT_TRUE(worst->startsWith(QStringLiteral("【失误详情】\n【实际这手：第 9 手 黑 G16】\n落点：左上角四线 G16\n")))
        << worst->toStdString();
    EXPECT_TRUE(worst->contains(QStringLiteral("作用：")));
    EXPECT_EQ(GameControllerTestSeam::engineBelief(c).syncedMoves(), 20);

    const std::optional<QString> whatIf =
        testsupport::runTask(c.whatIfFacts(Point{9, 9}, Point{15, 15}, {}, std::nullopt, QStringLiteral("当前局面")),
                             std::chrono::seconds(120));
    ASSERT_TRUE(whatIf);
    EXPECT_TRUE(whatIf->startsWith(QStringLiteral("【试算：你问的 K10】\n在当前局面上黑走 K10：黑胜率 ")))
        << whatIf->toStdString();
    EXPECT_TRUE(whatIf->contains(QStringLiteral("对比黑走 Q4（变化 / 推荐里的那手）")));
    EXPECT_EQ(GameControllerTestSeam::engineBelief(c).syncedMoves(), 20);

    // The engine still plays on from the game's position.
    ASSERT_TRUE(testsupport::runTask(c.humanPlay(Point{10, 9}), std::chrono::seconds(60)));
    EXPECT_FALSE(c.errorMessage());
    c.dispose();
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the engine's stop
}

namespace {

// The stand-in engine program with short search budgets: the searches end by them, so the facts of
// many moves take seconds, not minutes.
GameController::EngineFactory quickEngine(const EngineSandbox &box)
{
    return [&box]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
        std::unique_ptr<GoEngine> engine = co_await createBundledEngine(box.places());
        EngineTimings timings;
        timings.evaluateBudget = std::chrono::milliseconds(200);
        timings.deepBudget = std::chrono::milliseconds(250);
        dynamic_cast<LocalKataGoEngine &>(*engine).setTimings(timings);
        co_return engine;
    };
}

}  // namespace

TEST(StandinFacts, BackgroundBuildsTheFactsOfEveryMoveOfASixtyMoveGame)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "5");
    GameController c(quickEngine(box));
    testsupport::runTask(c.warmUpEngine(), std::chrono::seconds(60));  // as the game screen does after its first frame
    testsupport::runTask(c.setMode(GameMode::freePlay));
    ASSERT_TRUE(c.engineReady());
    c.setBackgroundEnabled(true);
    // Sixty quiet moves: Black on rows 3 and 5, White on rows 13 and 15, never touching.
    for (int i = 0; i < 60; ++i) {
        const int k = i / 2;
        const int x = 2 + k % 15;
        const Point p = i % 2 == 0 ? Point{x, k < 15 ? 16 : 14} : Point{x, k < 15 ? 3 : 5};
        ASSERT_TRUE(testsupport::runTask(c.humanPlay(p), std::chrono::seconds(60))) << i;
    }
    const auto allBuilt = [&c] {
        for (int n = 1; n <= 60; ++n)
            if (!c.liveFactsAt(n))
                return false;
        return true;
    };
    ASSERT_TRUE(testsupport::waitFor(allBuilt, std::chrono::seconds(100)));
    for (int n : {1, 30, 60}) {
        const std::optional<MoveFactsResult> facts = c.liveFactsAt(n);
        EXPECT_FALSE(facts->text.isEmpty()) << n;
        EXPECT_TRUE(facts->ownershipAfter) << n;
    }
    EXPECT_TRUE(c.timelineFacts().startsWith(QStringLiteral("【局势演变】（按每手之后的归属算，已分析到第 60 手")))
        << c.timelineFacts().toStdString();

    // A question about a point, answered with the engine's facts; the game stays on the engine.
    ChatSession session;
    QStringList hints;
    QObject::connect(&session, &ChatSession::changed, [&] { hints << session.hint.value_or(QString()); });
    const std::optional<QString> brief =
        testsupport::runTask(chat_context::brief(&c, &session, QStringLiteral("K10 怎么样？")),
                             std::chrono::seconds(120));
    ASSERT_TRUE(brief);
    EXPECT_TRUE(brief->contains(QStringLiteral("【试算：你问的 K10】\n在当前局面上黑走 K10：黑胜率 ")))
        << brief->toStdString();
    EXPECT_TRUE(brief->contains(QStringLiteral("【刚下的这几手（已算透）】\n")));
    EXPECT_TRUE(brief->contains(QStringLiteral("【局势演变】")));
    EXPECT_EQ(hints.last(), QString());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(c).syncedMoves(), 60);
    c.dispose();
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the engine's stop
}

TEST(StandinFacts, AControllerDestroyedDuringABackgroundJobLeavesNothingBehind)
{
    EngineSandbox box;
    box.layRuntime();
    box.setEnv("QUORVEL_FAKE_KATAGO_SEED", "5");
    auto c = std::make_unique<GameController>(quickEngine(box));
    testsupport::runTask(c->warmUpEngine(), std::chrono::seconds(60));
    testsupport::runTask(c->setMode(GameMode::freePlay));
    c->setBackgroundEnabled(true);
    for (const Point p : {Point{3, 3}, Point{15, 15}, Point{15, 3}, Point{3, 15}})
        ASSERT_TRUE(testsupport::runTask(c->humanPlay(p), std::chrono::seconds(60)));
    // A job is under way: the engine is away from the game, searching an earlier position.
    ASSERT_TRUE(testsupport::waitFor([&] { return GameControllerTestSeam::background(*c).jobEnd.has_value(); },
                                     std::chrono::seconds(30)));
    c.reset();
    // What the job waited for ends into nothing; the engine processes end with it.
    EXPECT_TRUE(testsupport::waitFor([] { return liveEngineChildren() == 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the engine's stop
}
