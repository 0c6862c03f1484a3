// GoogleTest main with a QApplication, for tests that need the event loop or widgets. Each test
// starts as the program does: in a temporary home of its own (nothing a test or Qt itself saves,
// the file dialog's history or settings, reaches the real one or the next test), with every
// process-wide object as it is at start (toolkit/process_reset.h). What a test queued on the
// application runs before the test ends, not after the next test's reset. A test ends with the work it
// left running detached: the test main fails a test that does, and lets that work end before the
// next test starts. So the cases of one program pass together, in any order, as well as one by
// one. A test program started by a test (a child process) keeps the home its parent gave it.
#include "queued_work.h"
#include "temp_home.h"

#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Counts the events it delivers, so that the test main can tell when what a test queued has run.
class CountingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        ++delivered_;
        return QApplication::notify(receiver, event);
    }
    quint64 delivered() const { return delivered_; }

private:
    quint64 delivered_ = 0;
};

}  // namespace

// At each test's end, what a test queued on the application and did not wait for runs in the test
// that queued it, before the reset, never in the next test. Bounded, for work that queues itself
// again and again.
void testsupport::drainQueuedWork()
{
    const auto *app = static_cast<const CountingApplication *>(QCoreApplication::instance());
    for (int round = 0; round < 100; ++round) {
        const quint64 before = app->delivered();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (app->delivered() == before)
            return;
    }
}

namespace {

class FreshStart : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStart(bool ownHomes) : ownHomes_(ownHomes) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (ownHomes_)
            home_.emplace();
        toolkit::resetProcessState();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        testsupport::drainQueuedWork();
        if (const int running = toolkit::detachedRunning(); running > 0) {
            ADD_FAILURE() << running << " detached task(s) still running at the end of the test: "
                          << "wait for them (toolkit::detachedRunning()) before it ends";
            // Not into the next test: it starts once that work has ended, or after a generous limit.
            const QDeadlineTimer limit(kLeftoverLimitMs);
            while (toolkit::detachedRunning() > 0 && !limit.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            testsupport::drainQueuedWork();
        }
        home_.reset();
    }

private:
    static constexpr int kLeftoverLimitMs = 30000;
    bool ownHomes_;
    std::optional<testsupport::TempHome> home_;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process's own home holds what Qt saves before and between tests.
    std::optional<testsupport::TempHome> home;
    const bool child = !qEnvironmentVariableIsEmpty("QUORVEL_TEST_PROCESS_HOME");
    if (!child) {
        home.emplace();
        qputenv("QUORVEL_TEST_PROCESS_HOME", "1");
    }
    CountingApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart(/*ownHomes=*/!child));
    return RUN_ALL_TESTS();
}
