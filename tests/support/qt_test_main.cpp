// GoogleTest main with a QApplication, for tests that need the event loop or widgets. Each test
// starts as the program does: in a temporary home of its own (nothing a test or Qt itself saves,
// the file dialog's history or settings, reaches the real one or the next test), with every
// process-wide service as it is at start (process_state.h). So the cases of one program pass
// together, in any order, as well as one by one. A test program started by a test (a child
// process) keeps the home its parent gave it.
#include "process_state.h"
#include "temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

class FreshStart : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStart(bool ownHomes) : ownHomes_(ownHomes) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (ownHomes_)
            home_.emplace();
        testsupport::resetProcessState();
    }
    void OnTestEnd(const ::testing::TestInfo &) override { home_.reset(); }

private:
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart(/*ownHomes=*/!child));
    return RUN_ALL_TESTS();
}
