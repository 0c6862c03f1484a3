// Waiting for a signal with a time limit: one resumption per wait, never inside the emission, and
// emissions that come twice before the event loop turns never reach a wait that has moved on.

#include "support/run_task.h"
#include "toolkit/signal_wait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

// objectNameChanged is a signal any QObject emits on demand.
void emitWake(QObject &sender)
{
    static int counter = 0;
    sender.setObjectName(QString::number(++counter));
}

}  // namespace

TEST(SignalWait, EmissionsBeforeTheResumptionWakeTheWaitOnceAndNeverTheNextWait)
{
    QObject sender;
    std::vector<bool> outcomes;
    bool waiting = false;
    auto waiter = [&]() -> QCoro::Task<> {
        for (int i = 0; i < 2; ++i) {
            waiting = true;
            const bool signalled = co_await toolkit::nextSignal(&sender, &QObject::objectNameChanged, 200ms);
            waiting = false;
            outcomes.push_back(signalled);
        }
    };
    auto task = waiter();
    ASSERT_TRUE(waiting);
    // Three emissions in one step: the waiter is not resumed inside them.
    emitWake(sender);
    emitWake(sender);
    emitWake(sender);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(outcomes.empty());
    testsupport::runTask(std::move(task));
    // The first wait saw the signal; the second saw nothing of the earlier emissions and ran out.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
}

TEST(SignalWait, AnswersWhetherTheSignalCameOrTheLimitPassed)
{
    QObject sender;
    auto wait = [&](std::chrono::milliseconds limit) -> QCoro::Task<bool> {
        co_return co_await toolkit::nextSignal(&sender, &QObject::objectNameChanged, limit);
    };
    EXPECT_FALSE(testsupport::runTask(wait(10ms)));

    auto signalled = wait(60s);
    emitWake(sender);
    EXPECT_TRUE(testsupport::runTask(std::move(signalled)));

    // A limit that runs out while the wake-up is already on its way: resumed once, with the signal.
    auto raced = wait(0ms);
    emitWake(sender);
    EXPECT_TRUE(testsupport::runTask(std::move(raced)));
    QCoreApplication::processEvents();
}
