// Whole-game analysis and the live review against the test engine.
#include "controller_fixture.h"
#include "game_controller_test_seam.h"

using testsupport::runTask;

class AnalysisTest : public ControllerTest {
protected:
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
    }
    void playSome(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(play(2 + (i % 8) * 2, 2 + (i / 8) * 2));
    }
    int count(const QString &entry) const { return int(hub.log.count(entry)); }
};

TEST_F(AnalysisTest, WholeGameAnalysisEvaluatesEveryPositionAndLeavesTheEngineOnTheGame)
{
    freePlayWithEngine();
    run(c->analyzeGame());
    EXPECT_TRUE(c->analyses().empty());  // no moves: nothing
    playSome(5);
    ASSERT_TRUE(play(3, 2));  // 6th move
    run(c->pass());
    run(c->analyzeGame());
    ASSERT_EQ(c->analyses().size(), 8u);
    EXPECT_TRUE(c->analysesCoverGame());
    EXPECT_FALSE(c->analysing());
    EXPECT_DOUBLE_EQ(c->analyseProgress(), 1.0);
    for (std::size_t i = 0; i < c->analyses().size(); ++i)
        EXPECT_EQ(c->analyses()[i].moveNumber, int(i));
    // The test engine's lead is the area count less komi; the start position gives -7.5.
    EXPECT_DOUBLE_EQ(c->analyses()[0].blackLead, -7.5);
    EXPECT_EQ(c->analyses()[7].point, std::nullopt);
    EXPECT_EQ(c->analyses()[7].color, Stone::black);
    checkEngineInStep();
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 7);

    // An undo makes the stored analysis count as absent.
    run(c->undo());
    EXPECT_FALSE(c->analysesCoverGame());
}

TEST_F(AnalysisTest, AGameWithSetupStonesIsAnalysedFromItsSetup)
{
    hub.strictTurns = false;  // the engine learns the side to move from the first move
    freePlayWithEngine();
    c->enterSetup();
    c->setupStoneAt(3, 3);
    c->setupStoneAt(15, 15);
    runTask(c->commitSetup(Stone::white));
    ASSERT_TRUE(play(9, 9));
    hub.log.clear();
    run(c->analyzeGame());
    ASSERT_EQ(c->analyses().size(), 2u);
    EXPECT_EQ(hub.log.indexOf(QStringLiteral("setposition 2")), 1);
    // Two black set-up stones: the start position's count includes them.
    EXPECT_DOUBLE_EQ(c->analyses()[0].blackLead, 361 - 7.5);
    checkEngineInStep();
}

TEST_F(AnalysisTest, ANewGameDuringARunStopsItAndNothingIsStored)
{
    freePlayWithEngine();
    playSome(12);
    auto runTaskHandle = c->analyzeGame();
    ASSERT_TRUE(waitFor([&] { return c->analyseProgress() > 0.2; }));
    run(c->newGame());
    EXPECT_FALSE(c->analysing());  // cleared by the invalidation at once
    run(std::move(runTaskHandle));
    EXPECT_TRUE(c->analyses().empty());
    EXPECT_FALSE(c->analysing());
    EXPECT_FALSE(c->errorMessage());
}

TEST_F(AnalysisTest, ASecondRunSupersedesTheFirst)
{
    freePlayWithEngine();
    playSome(6);
    bool firstEnded = false;
    auto analyseAndMark = [](GameController *c, bool *ended) -> QCoro::Task<> {
        co_await c->analyzeGame();
        *ended = true;
    };
    auto first = analyseAndMark(c.get(), &firstEnded);
    auto second = c->analyzeGame();
    run(std::move(second));
    EXPECT_TRUE(firstEnded);
    run(std::move(first));
    ASSERT_EQ(c->analyses().size(), 7u);
    EXPECT_FALSE(c->analysing());
    // The first run stopped at its first move: one start evaluation each, 6 moves once.
    EXPECT_EQ(count(QStringLiteral("evaluate")), 2 + 6);
    checkEngineInStep();
}

TEST_F(AnalysisTest, LiveReviewReusesWhatItCoversAndRecomputesTheRest)
{
    freePlayWithEngine();
    auto empty = runTask(c->ensureLiveReview());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    playSome(4);
    auto first = runTask(c->ensureLiveReview());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 5u);
    EXPECT_EQ(c->session().liveMoves.size(), 4u);
    checkEngineInStep();

    // Only the newest move uncovered: no undo, no replay, one evaluation.
    ASSERT_TRUE(play(3, 2));
    hub.log.clear();
    auto second = runTask(c->ensureLiveReview());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 6u);
    // (Free play does not send moves to the engine, so it is given the game first.)
    EXPECT_EQ(count(QStringLiteral("evaluate")), 1);
    EXPECT_TRUE(hub.log.filter(QStringLiteral("undo")).isEmpty());
    checkEngineInStep();

    // Undo two moves and play another: the entries up to the agreeing move stay.
    run(c->undo());
    run(c->undo());
    ASSERT_TRUE(play(5, 2));
    EXPECT_EQ(c->alignedPrefix(), 3);
    hub.log.clear();
    auto third = runTask(c->ensureLiveReview());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->size(), 5u);
    EXPECT_EQ((*third)[3].blackLead, (*first)[3].blackLead);
    EXPECT_EQ(count(QStringLiteral("evaluate")), 1);
    checkEngineInStep();
    EXPECT_EQ(engine().position().moves().size(), 4u);
}

TEST_F(AnalysisTest, ASpentBudgetStillLeavesTheWholeGameInTheEngine)
{
    freePlayWithEngine();
    playSome(6);
    auto list = runTask(c->ensureLiveReview(std::chrono::milliseconds(0)));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);  // the start entry only
    EXPECT_TRUE(c->session().liveMoves.empty());
    checkEngineInStep();
    EXPECT_EQ(engine().position().moves().size(), 6u);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 6);
}

TEST_F(AnalysisTest, LiveReviewAnswersNothingWhileTheAiThinksUnlessTheTurnAsks)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    hub.holdGenMove = true;
    auto move = c->humanPlay(Point{4, 4});
    ASSERT_TRUE(waitFor([&] { return engine().holding(); }));
    ASSERT_TRUE(c->aiThinking());
    EXPECT_FALSE(runTask(c->ensureLiveReview()).has_value());
    // The turn's own top-up ran before it asked for the move: it covers the human's move.
    EXPECT_EQ(c->session().liveAnalyses.size(), 4u);
    hub.holdGenMove = false;
    engine().releaseHeld();
    EXPECT_TRUE(testsupport::runTask(std::move(move)));

    // The whole-game analysis answers when it covers the game exactly.
    run(c->analyzeGame());
    hub.log.clear();
    auto covered = runTask(c->ensureLiveReview());
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->size(), 5u);
    EXPECT_TRUE(hub.log.isEmpty());
}
