// GoogleTest main with a QApplication, for tests that need the event loop or widgets. The whole
// process runs in a temporary home, so nothing a test or Qt itself saves (the file dialog's
// history, settings) reaches the real one; tests that look at files make their own on top.
#include "temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::TempHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
