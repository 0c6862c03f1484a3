// GoogleTest main with a QApplication, for tests that need the event loop or widgets. The whole
// process runs in a temporary home, so nothing a test or Qt itself saves (the file dialog's
// history, settings) reaches the real one; tests that look at files make their own on top. A test
// binary started by a test (a child process) keeps the home its parent gave it.
#include "temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<testsupport::TempHome> home;
    if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_PROCESS_HOME")) {
        home.emplace();
        qputenv("QUORVEL_TEST_PROCESS_HOME", "1");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
