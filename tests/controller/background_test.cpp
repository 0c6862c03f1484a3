// Background analysis against the test engine: the queue, the order of jobs, interruption by a
// foreground request, failures.
#include "controller_fixture.h"
#include "controller_two_access.h"

using testsupport::runTask;

class BackgroundTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c->moveFacts = facts.source();
    }
    // Free play with a ready engine and background analysis on.
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
        c->setBackgroundEnabled(true);
    }
    bool idle() { return !c->bgRunning && !c->bgCompleter; }
    FakeMoveFacts facts;
};

TEST_F(BackgroundTest, QueueKeepsOneEntryPerMoveNewestLastAndRefusesWhatCannotBeAnalysed)
{
    freePlayWithEngine();
    c->liveReviewBusy = true;  // holds the loop off so that the queue can be read
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    run(c->pass());
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(c->bgQueue, (std::vector<int>{1, 2, 4}));
    run(ControllerTwoAccess::background(*c).reset());
    ControllerTwoAccess::background(*c).storeFacts(c->prefixKey(2), MoveFactsResult{});
    for (int n : {0, -1, 5, 3, 2})  // none, none, beyond the moves, a pass, facts already there
        ControllerTwoAccess::enqueue(*c, n);
    EXPECT_TRUE(c->bgQueue.empty());
    ControllerTwoAccess::enqueue(*c, 1);
    ControllerTwoAccess::enqueue(*c, 4);
    ControllerTwoAccess::enqueue(*c, 1);
    EXPECT_EQ(c->bgQueue, (std::vector<int>{4, 1}));
    c->setBackgroundEnabled(false);
    run(ControllerTwoAccess::background(*c).reset());
    ControllerTwoAccess::enqueue(*c, 4);
    EXPECT_TRUE(c->bgQueue.empty());
}

TEST_F(BackgroundTest, NoJobStartsWhileAnotherActivityHoldsTheEngine)
{
    freePlayWithEngine();
    EXPECT_TRUE(ControllerTwoAccess::canRun(*c));
    bool GameController::*flags[] = {&GameController::analysing, &GameController::aiThinking,
                                     &GameController::suggesting, &GameController::positionBusy,
                                     &GameController::liveReviewBusy};
    for (auto flag : flags) {
        (*c).*flag = true;
        EXPECT_FALSE(ControllerTwoAccess::canRun(*c));
        (*c).*flag = false;
    }
    BackgroundAnalyzer &background = ControllerTwoAccess::background(*c);
    background.beginForeground();
    EXPECT_FALSE(ControllerTwoAccess::canRun(*c));
    background.endForeground();
    EXPECT_EQ(c->engineBusy, 0);
    EXPECT_TRUE(ControllerTwoAccess::canRun(*c));

    // Review holds it off until it is left.
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 1 && idle(); }));
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing);
    EXPECT_FALSE(ControllerTwoAccess::canRun(*c));
    run(c->exitReview());
    EXPECT_TRUE(ControllerTwoAccess::canRun(*c));

    c->moveFacts = nullptr;
    EXPECT_FALSE(ControllerTwoAccess::canRun(*c));
}

TEST_F(BackgroundTest, AfterTheAiMovesBothMovesAreAnalysedNewestFirst)
{
    run(c->warmUpEngine());
    c->setBackgroundEnabled(true);
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 2 && idle(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 1}));
    EXPECT_TRUE(c->bgFacts.contains(c->prefixKey(1)));
    EXPECT_TRUE(c->bgFacts.contains(c->prefixKey(2)));
    EXPECT_TRUE(c->worstFactsCache[c->prefixKey(2)].startsWith(QStringLiteral("【失误详情】\n第 2 手")));
    checkEngineInStep();
    EXPECT_EQ(engine().position().moves().size(), 2u);
}

TEST_F(BackgroundTest, AForegroundRequestInterruptsTheJobWhichRunsAgainAfterwards)
{
    freePlayWithEngine();
    facts.hold = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(waitFor([&] { return facts.atGate(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{2}));
    // The job holds the engine back at the position before move 2.
    EXPECT_EQ(engine().position().moves().size(), 1u);

    const int cancelsBefore = engine().cancelled;
    auto judge = c->requestJudge();
    ASSERT_TRUE(waitFor([&] { return c->bgPreempting; }));
    EXPECT_FALSE(ControllerTwoAccess::canRun(*c));  // no job starts while one is interrupted
    EXPECT_EQ(engine().cancelled, cancelsBefore + 1);
    facts.hold = false;
    facts.open();
    run(std::move(judge));
    // The judgement was made on the whole game.
    ASSERT_TRUE(c->judgeResult.has_value());
    EXPECT_FALSE(c->bgPreempting);
    ASSERT_TRUE(waitFor([&] { return c->bgFacts.size() == 2 && idle(); }));
    // Move 2 was interrupted, put back and analysed again after the request.
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 2, 1}));
    checkEngineInStep();
    EXPECT_EQ(engine().position().moves().size(), 2u);
}

TEST_F(BackgroundTest, AFailingJobLeavesTheWholeGameInTheEngineAndTheLoopGoesOn)
{
    freePlayWithEngine();
    c->liveReviewBusy = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    facts.fail = true;
    c->liveReviewBusy = false;
    ControllerTwoAccess::kick(*c);
    ASSERT_TRUE(waitFor([&] { return facts.asked.size() == 2 && idle(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 1}));
    EXPECT_TRUE(c->bgFacts.empty());
    EXPECT_TRUE(c->bgQueue.empty());  // a failed number is not retried
    checkEngineInStep();
    EXPECT_EQ(c->engineBelief().syncedMoves(), 2);
}

TEST_F(BackgroundTest, NumbersThatNoLongerFitTheGameAreSkipped)
{
    freePlayWithEngine();
    c->liveReviewBusy = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(play(4, 4));
    run(c->undo());  // move 3 is gone
    run(c->undo());  // and move 2 ...
    run(c->pass());  // ... is now a pass
    EXPECT_EQ(c->bgQueue, (std::vector<int>{1, 2, 3}));
    c->liveReviewBusy = false;
    ControllerTwoAccess::kick(*c);
    ASSERT_TRUE(waitFor([&] { return idle() && c->bgQueue.empty(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{1}));
    checkEngineInStep();
}

TEST_F(BackgroundTest, AMoveTakenBackWhileItsJobWaitsForTheEngineIsSkipped)
{
    freePlayWithEngine();
    c->liveReviewBusy = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    c->liveReviewBusy = false;
    auto held = runTask(ControllerTwoAccess::takeLease(*c));
    ControllerTwoAccess::kick(*c);
    ASSERT_TRUE(waitFor([&] { return ControllerTwoAccess::leaseWaiting(*c) == 1; }));  // the job for move 2
    run(c->undo());  // free play takes back without the engine
    run(c->undo());
    held.release();
    ASSERT_TRUE(waitFor([&] { return idle() && c->bgQueue.empty(); }));
    EXPECT_TRUE(facts.asked.empty());
    checkEngineInStep();
}

TEST_F(BackgroundTest, ADifferentMoveAtTheSameNumberIsAnalysedAgain)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 1 && idle(); }));
    const QString firstKey = c->prefixKey(1);
    run(c->undo());
    ASSERT_TRUE(play(4, 4));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 2 && idle(); }));
    EXPECT_NE(c->prefixKey(1), firstKey);
    EXPECT_EQ(c->bgFacts.size(), 2u);  // the old entry stays, under its own key
    checkEngineInStep();
}

TEST_F(BackgroundTest, ANewGameOfTheSameLengthIsReplayedBeforeTheEngineIsAskedAboutIt)
{
    // The new game waits for a running job, which ends holding the old game's first move; the new
    // game's first move is another one.
    freePlayWithEngine();
    facts.hold = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.atGate(); }));
    auto newGame = c->newGame();
    facts.hold = false;
    facts.open();
    run(std::move(newGame));
    c->setBackgroundEnabled(false);  // no job replays the new game first
    ASSERT_TRUE(play(4, 4));
    run(c->requestAnalysis());
    EXPECT_TRUE(hub.violations.isEmpty()) << hub.violations.join('\n').toStdString();
    ASSERT_EQ(engine().position().moves().size(), 1u);
    EXPECT_EQ(engine().position().moves()[0].point, (Point{4, 4}));
}

TEST_F(BackgroundTest, ANewGameDropsTheQueueAndTheFacts)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 1 && idle(); }));
    c->liveReviewBusy = true;
    ASSERT_TRUE(play(4, 4));
    EXPECT_FALSE(c->bgQueue.empty());
    run(c->newGame());
    EXPECT_TRUE(c->bgQueue.empty());
    EXPECT_TRUE(c->bgFacts.empty());
    EXPECT_FALSE(c->worstFactsCache.empty());  // keyed by the moves, never emptied
}
