// The background analyzer alone, with a stand-in owner: the order of jobs, what holds the loop
// off, interruption, failures and forgetting.
#include "controller/background_analyzer.h"
#include "support/run_task.h"

#include "toolkit/completer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::waitFor;

// Waits for `task`, then marks `done`.
QCoro::Task<> markWhenDone(QCoro::Task<> task, bool &done)
{
    // The flag is held by reference across the wait, so it must outlive this task. If the awaited
    // task throws, the flag stays false.
    co_await std::move(task);
    done = true;
}

// The host's callbacks read the fixture's members each time they are called, so a test steers a
// running loop by changing a flag. Changing a flag does not wake the loop; a kick or another
// analyzer call has to follow.
class BackgroundAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BackgroundAnalyzer::Host host;
        host.idle = [this] { return idle; };
        host.lowPower = []() -> QCoro::Task<bool> { co_return false; };
        // A move is wanted while it lies in 1 to moves and has no stored facts, which is what
        // turns away move 0, move 11 and finished moves.
        host.wanted = [this](int n) { return n >= 1 && n <= moves && !analyzer.state().facts.contains(key(n)); };
        host.analyze = [this](int n) -> QCoro::Task<> {
            // Recorded before the job can wait or fail, so asked also lists jobs that gave no
            // result.
            asked.push_back(n);
            // The job stops here until open() completes the gate, which lets a test act while a
            // job is under way. The flags below are read only after that, so they may be changed
            // during the wait.
            if (hold) {
                toolkit::Completer<bool> g;
                gate = g;
                co_await g;
            }
            if (fail)
                throw std::runtime_error("job failed");
            // An interrupted job gives nothing and asks again, as the controller's job does.
            if (analyzer.state().preempting)
                analyzer.requeue(n);
            else
                analyzer.storeFacts(key(n), MoveFactsResult{QStringLiteral("move %1").arg(n), {}, {}});
        };
        host.recover = [this]() -> QCoro::Task<> {
            // Counted before the throw, so failed recoveries are included.
            ++recoveries;
            if (recoveryFails)
                throw std::runtime_error("replay failed");
            co_return;
        };
        host.interruptEngine = [this](bool cut) { interruptions.push_back(cut); };
        analyzer.setHost(std::move(host));
        analyzer.setEnabled(true);
    }

    static QString key(int n) { return QString::number(n); }
    // Queues the moves with the loop held off, then lets it run.
    void queueThenRun(std::initializer_list<int> moveNumbers)
    {
        // With the loop held off, all the numbers are queued before the first job is chosen;
        // otherwise the first one could start at once and the order would not be tested.
        idle = false;
        for (int n : moveNumbers)
            analyzer.enqueue(n);
        idle = true;
        analyzer.kick();
    }
    // Both conditions are needed: the loop must have stopped and no job may still be waiting to
    // end.
    bool idleNow() const { return !analyzer.state().running && !analyzer.state().jobEnd; }
    void open()
    {
        // The gate is emptied before it is completed, so that a gate set up by a job that resumes
        // would not be wiped out afterwards.
        if (gate)
            std::exchange(gate, std::nullopt)->complete(true);
    }

    // Declared before the analyzer because members are initialised in declaration order and the
    // analyzer's constructor takes it.
    toolkit::FifoLock lease;
    BackgroundAnalyzer analyzer{lease};
    bool idle = true;
    int moves = 10;
    bool hold = false;
    bool fail = false;
    bool recoveryFails = false;
    int recoveries = 0;
    std::vector<int> asked;
    std::vector<bool> interruptions;
    std::optional<toolkit::Completer<bool>> gate;
};

}  // namespace

TEST_F(BackgroundAnalyzerTest, TheNewestRequestIsServedFirstAndEachMoveOnce)
{
    idle = false;  // holds the loop off so that the queue can be read
    // Asking for 2 again moves it to the back instead of adding it twice, and 0 and 11 are
    // refused, so the queue reads 1, 3, 2. Jobs are taken from the back, hence 2, 3, 1.
    for (int n : {1, 2, 3, 2, 0, 11})
        analyzer.enqueue(n);
    EXPECT_EQ(analyzer.state().queue, (std::vector<int>{1, 3, 2}));
    idle = true;
    analyzer.kick();
    ASSERT_TRUE(waitFor([&] { return analyzer.state().queue.empty() && idleNow(); }));
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(analyzer.state().facts.size(), 3u);
    analyzer.enqueue(2);  // its facts are there
    EXPECT_TRUE(analyzer.state().queue.empty());

    // Move 4 is in range and has no facts, so only the switch can keep it out.
    analyzer.setEnabled(false);
    analyzer.enqueue(4);
    EXPECT_TRUE(analyzer.state().queue.empty());
}

TEST_F(BackgroundAnalyzerTest, AForegroundJobHoldsTheLoopOffUntilItEnds)
{
    // Foreground jobs are counted: after two begins, one end is not enough to let the loop run.
    analyzer.beginForeground();
    analyzer.beginForeground();
    analyzer.enqueue(1);
    EXPECT_FALSE(analyzer.canRun());
    analyzer.endForeground();
    // Gives a loop that had wrongly started the chance to show itself before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty());
    analyzer.endForeground();  // the last one lets it go on
    EXPECT_TRUE(analyzer.canRun());
    // No kick is needed here, since ending the last foreground job resumes the loop by itself.
    ASSERT_TRUE(waitFor([&] { return asked.size() == 1 && idleNow(); }));
}

TEST_F(BackgroundAnalyzerTest, AnInterruptedJobEndsFirstAndRunsAgainAfterwards)
{
    hold = true;
    analyzer.enqueue(1);
    // The gate exists only once the job has started and is waiting, so the interruption surely
    // meets a job in progress.
    ASSERT_TRUE(waitFor([&] { return gate.has_value(); }));
    ASSERT_TRUE(analyzer.state().jobEnd);
    EXPECT_TRUE(lease.isHeld());

    bool preempted = false;
    // The task runs at once up to its first wait, so its effects can be checked before the job is
    // let go.
    auto preempting = markWhenDone(analyzer.preempt(), preempted);
    EXPECT_TRUE(analyzer.state().preempting);
    EXPECT_FALSE(analyzer.canRun());
    EXPECT_EQ(interruptions, (std::vector<bool>{true}));
    // Cleared before the gate opens, so that the second run of the move does not wait again.
    hold = false;
    open();
    ASSERT_TRUE(waitFor([&] { return preempted; }));
    EXPECT_FALSE(analyzer.state().preempting);
    EXPECT_EQ(interruptions, (std::vector<bool>{true, false}));
    // The job resumed while preempting was still set, so it put its move back instead of storing
    // facts.
    EXPECT_EQ(analyzer.state().queue, (std::vector<int>{1}));

    analyzer.kick();
    ASSERT_TRUE(waitFor([&] { return analyzer.state().facts.contains(key(1)) && idleNow(); }));
    EXPECT_EQ(asked, (std::vector<int>{1, 1}));
    EXPECT_FALSE(lease.isHeld());
    testsupport::runTask(analyzer.preempt());  // no job runs: nothing to interrupt
    EXPECT_EQ(interruptions.size(), 2u);
}

TEST_F(BackgroundAnalyzerTest, AFailedJobIsRecoveredAndNotRetriedAFailedRecoveryEndsTheLoop)
{
    fail = true;
    queueThenRun({1, 2});
    ASSERT_TRUE(waitFor([&] { return analyzer.state().queue.empty() && idleNow(); }));
    // Each failed job is followed by one recovery and the loop goes on to the next move; neither
    // move is asked for twice.
    EXPECT_EQ(asked, (std::vector<int>{2, 1}));
    EXPECT_EQ(recoveries, 2);
    EXPECT_TRUE(analyzer.state().facts.empty());

    recoveryFails = true;
    queueThenRun({3, 4});
    // Move 4 is taken first and fails, and its recovery is the third overall. As that fails too,
    // the loop stops with move 3 still queued.
    ASSERT_TRUE(waitFor([&] { return recoveries == 3 && idleNow(); }));
    EXPECT_EQ(analyzer.state().queue, (std::vector<int>{3}));  // waits for the next kick
    // The lease has to be given back even when the loop ends through a failure, or later engine
    // work would wait for ever.
    EXPECT_FALSE(lease.isHeld());
}

TEST_F(BackgroundAnalyzerTest, ForgettingEmptiesTheQueueAndTheFactsAtOnce)
{
    analyzer.enqueue(1);
    // Facts must exist first, or the check that forgetting clears them would prove nothing.
    ASSERT_TRUE(waitFor([&] { return analyzer.state().facts.size() == 1 && idleNow(); }));
    hold = true;
    queueThenRun({2, 3});
    // Move 3 is now held in its job and move 2 is still queued, so forgetting meets both cases.
    ASSERT_TRUE(waitFor([&] { return gate.has_value(); }));
    analyzer.forget();
    EXPECT_TRUE(analyzer.state().queue.empty());
    EXPECT_TRUE(analyzer.state().facts.empty());
    // The job under way is its owner's to drop; move 2 was forgotten before its turn.
    hold = false;
    open();
    ASSERT_TRUE(waitFor([&] { return idleNow(); }));
    EXPECT_EQ(asked, (std::vector<int>{1, 3}));
}
