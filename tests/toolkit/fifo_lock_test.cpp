// The first-in-first-out lock: waiters get it in the order they asked, a guard hands it on when it
// goes, and the releasing step finishes before the next holder runs.

#include "support/run_task.h"
#include "toolkit/fifo_lock.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

TEST(FifoLock, HandsTheLockOnInCallOrder)
{
    toolkit::FifoLock lock;
    std::vector<int> order;
    auto worker = [&](int id) -> QCoro::Task<> {
        auto guard = co_await lock.acquire();
        order.push_back(id);
        co_await QCoro::sleepFor(5ms);  // hold across a wait
        order.push_back(-id);
    };
    std::vector<QCoro::Task<>> tasks;
    for (int id : {1, 2, 3})
        tasks.push_back(worker(id));
    EXPECT_TRUE(lock.isHeld());
    EXPECT_EQ(lock.waiting(), 2);
    for (auto &task : tasks)
        testsupport::runTask(std::move(task));
    EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3}));
    EXPECT_FALSE(lock.isHeld());
}

TEST(FifoLock, TheReleasingStepFinishesBeforeTheNextHolderRuns)
{
    toolkit::FifoLock lock;
    std::vector<int> order;
    auto first = [&]() -> QCoro::Task<> {
        {
            auto guard = co_await lock.acquire();
            co_await QCoro::sleepFor(1ms);
        }
        order.push_back(1);  // still this step, though the lock has passed on
    };
    auto second = [&]() -> QCoro::Task<> {
        auto guard = co_await lock.acquire();
        order.push_back(2);
    };
    auto a = first();
    auto b = second();
    testsupport::runTask(std::move(a));
    testsupport::runTask(std::move(b));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
