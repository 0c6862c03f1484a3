// Background analysis against the test engine: the queue, the order of jobs, interruption by a
// foreground request, failures.
#include "controller_fixture.h"
#include "fake_move_facts.h"
#include "game_controller_test_seam.h"

using testsupport::runTask;

class BackgroundTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        GameControllerTestSeam::setMoveFactsSource(*c, facts.source(hub));
    }
    // Free play with a ready engine and background analysis on.
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
        c->setBackgroundEnabled(true);
    }
    const BackgroundAnalyzer::State &bg() const { return GameControllerTestSeam::background(*c); }
    bool idle() const { return !bg().running && !bg().jobEnd; }
    // The loop held off (as by a foreground request) so that the queue can be read, and let go.
    void holdOff() { GameControllerTestSeam::beginForeground(*c); }
    void letGo() { GameControllerTestSeam::endForeground(*c); }
    FakeMoveFacts facts;
};

TEST_F(BackgroundTest, QueueKeepsOneEntryPerMoveNewestLastAndRefusesWhatCannotBeAnalysed)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 2 && idle(); }));  // moves 1 and 2 have facts
    holdOff();
    run(c->pass());
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(bg().queue, (std::vector<int>{4}));
    for (int n : {0, -1, 5, 3, 2, 4})  // none, none, beyond the moves, a pass, facts already there, waiting
        GameControllerTestSeam::enqueue(*c, n);
    EXPECT_EQ(bg().queue, (std::vector<int>{4}));
    ASSERT_TRUE(play(5, 5));
    GameControllerTestSeam::enqueue(*c, 4);
    EXPECT_EQ(bg().queue, (std::vector<int>{5, 4}));  // asked again: last, served first
    c->setBackgroundEnabled(false);
    ASSERT_TRUE(play(6, 6));
    GameControllerTestSeam::enqueue(*c, 6);
    EXPECT_EQ(bg().queue, (std::vector<int>{5, 4}));  // nothing is queued while it is off
    letGo();
}

TEST_F(BackgroundTest, NoJobStartsWhileAnotherActivityUsesTheEngine)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 2 && idle(); }));
    EXPECT_TRUE(GameControllerTestSeam::backgroundMayRun(*c));
    // Each activity is held at the engine (the test holds it) and then let finish.
    struct Activity {
        const char *name;
        std::function<void()> before;
        std::function<QCoro::Task<>()> start;
    };
    const auto nothing = [] {};
    const Activity activities[] = {
        {"the whole-game analysis", nothing, [this] { return c->analyzeGame(); }},
        {"a judgement", nothing, [this] { return c->requestJudge(); }},
        {"a position analysis", nothing, [this] { return c->requestAnalysis(); }},
        {"suggestions", nothing, [this] { return c->requestSuggestions(); }},
        {"the live review", [this] { ASSERT_TRUE(play(4, 4)); },
         [this]() -> QCoro::Task<> { co_await c->ensureLiveReview(); }},
        {"the AI's turn", [this] { run(c->setMode(GameMode::vsAI)); },
         [this]() -> QCoro::Task<> {
             co_await c->humanPlay(Point{5, 5});
         }},
    };
    for (const Activity &a : activities) {
        SCOPED_TRACE(a.name);
        a.before();
        ASSERT_TRUE(waitFor([&] { return idle() && !GameControllerTestSeam::leaseHeld(*c); }));
        auto held = runTask(GameControllerTestSeam::takeLease(*c));
        auto running = a.start();
        ASSERT_TRUE(waitFor([&] { return GameControllerTestSeam::leaseWaiting(*c) > 0; }));
        EXPECT_FALSE(GameControllerTestSeam::backgroundMayRun(*c));
        held.release();
        run(std::move(running));
        ASSERT_TRUE(waitFor([&] { return idle() && !GameControllerTestSeam::leaseHeld(*c); }));
        EXPECT_TRUE(GameControllerTestSeam::backgroundMayRun(*c));
    }

    // Review holds it off until it is left.
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    EXPECT_FALSE(GameControllerTestSeam::backgroundMayRun(*c));
    run(c->exitReview());
    ASSERT_TRUE(waitFor([&] { return idle() && !GameControllerTestSeam::leaseHeld(*c); }));
    EXPECT_TRUE(GameControllerTestSeam::backgroundMayRun(*c));

    GameControllerTestSeam::setMoveFactsSource(*c, {});
    EXPECT_FALSE(GameControllerTestSeam::backgroundMayRun(*c));
}

TEST_F(BackgroundTest, AfterTheAiMovesBothMovesAreAnalysedNewestFirst)
{
    run(c->warmUpEngine());
    c->setBackgroundEnabled(true);
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(waitFor([&] { return facts.completed == 2 && idle(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 1}));
    EXPECT_TRUE(bg().facts.contains(c->prefixKey(1)));
    EXPECT_TRUE(bg().facts.contains(c->prefixKey(2)));
    EXPECT_EQ(c->liveFactsAt(2)->text, QStringLiteral("第 2 手"));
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
    ASSERT_TRUE(waitFor([&] { return bg().preempting; }));
    EXPECT_FALSE(GameControllerTestSeam::backgroundMayRun(*c));  // no job starts while one is interrupted
    EXPECT_EQ(engine().cancelled, cancelsBefore + 1);
    facts.hold = false;
    facts.open();
    run(std::move(judge));
    // The judgement was made on the whole game.
    ASSERT_TRUE(c->judgeResult().has_value());
    EXPECT_FALSE(bg().preempting);
    ASSERT_TRUE(waitFor([&] { return bg().facts.size() == 2 && idle(); }));
    // Move 2 was interrupted, put back and analysed again after the request.
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 2, 1}));
    checkEngineInStep();
    EXPECT_EQ(engine().position().moves().size(), 2u);
}

TEST_F(BackgroundTest, AFailingJobLeavesTheWholeGameInTheEngineAndTheLoopGoesOn)
{
    freePlayWithEngine();
    holdOff();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    facts.fail = true;
    letGo();
    ASSERT_TRUE(waitFor([&] { return facts.asked.size() == 2 && idle(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{2, 1}));
    EXPECT_TRUE(bg().facts.empty());
    EXPECT_TRUE(bg().queue.empty());  // a failed number is not retried
    checkEngineInStep();
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 2);
}

TEST_F(BackgroundTest, NumbersThatNoLongerFitTheGameAreSkipped)
{
    freePlayWithEngine();
    holdOff();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(play(4, 4));
    run(c->undo());  // move 3 is gone
    run(c->undo());  // and move 2 ...
    run(c->pass());  // ... is now a pass
    EXPECT_EQ(bg().queue, (std::vector<int>{1, 2, 3}));
    letGo();
    ASSERT_TRUE(waitFor([&] { return idle() && bg().queue.empty(); }));
    EXPECT_EQ(facts.asked, (std::vector<int>{1}));
    checkEngineInStep();
}

TEST_F(BackgroundTest, AMoveTakenBackWhileItsJobWaitsForTheEngineIsSkipped)
{
    freePlayWithEngine();
    holdOff();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    auto held = runTask(GameControllerTestSeam::takeLease(*c));
    letGo();
    ASSERT_TRUE(waitFor([&] { return GameControllerTestSeam::leaseWaiting(*c) == 1; }));  // the job for move 2
    run(c->undo());  // free play takes back without the engine
    run(c->undo());
    held.release();
    ASSERT_TRUE(waitFor([&] { return idle() && bg().queue.empty(); }));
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
    EXPECT_EQ(bg().facts.size(), 2u);  // the old entry stays, under its own key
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
    holdOff();
    ASSERT_TRUE(play(4, 4));
    EXPECT_FALSE(bg().queue.empty());
    run(c->newGame());
    EXPECT_TRUE(bg().queue.empty());
    EXPECT_TRUE(bg().facts.empty());
    EXPECT_FALSE(c->liveFactsAt(1));
    letGo();
}
