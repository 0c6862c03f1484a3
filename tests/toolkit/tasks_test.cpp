/*
 * Starts three coroutines that the test never awaits, two of which throw, and checks that each
 * failure becomes one logged line while the successful one logs nothing.
 */
#include "support/logged_messages.h"
#include "support/run_task.h"
#include "toolkit/tasks.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QCoro::Task<> failLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("引擎没有回答");
}

QCoro::Task<> failAtOnce()
{
    throw std::logic_error("bad state");
    // Never reached, but its presence makes this function a coroutine, so the exception lands in
    // the returned task.
    co_return;
}

QCoro::Task<> succeed(bool *done)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    *done = true;
}

}  // namespace

TEST(StartDetached, LogsFailuresAndTheProcessGoesOn)
{
    // Capturing must begin before the first start, since failAtOnce throws without suspending.
    const testsupport::LoggedMessages capture;
    bool done = false;
    toolkit::startDetached(failLater(), "warm-up");
    toolkit::startDetached(failAtOnce(), "restore");
    toolkit::startDetached(succeed(&done), "quiet work");
    ASSERT_TRUE(testsupport::waitForDetachedWork());

    EXPECT_TRUE(done);
    const QStringList logged = capture.messages();
    EXPECT_TRUE(logged.contains("warm-up 失败：引擎没有回答")) << logged.join(" | ").toStdString();
    EXPECT_TRUE(logged.contains("restore 失败：bad state")) << logged.join(" | ").toStdString();
    EXPECT_EQ(logged.size(), 2);
}
