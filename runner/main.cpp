// The native host: the application object, the main window and its channels, then the App
// library, loaded by absolute path and started with the window's content and the messenger.

#include "app_delegate.h"
#include "app_library.h"
#include "main_window.h"
#include "startup_probe.h"

#include "toolkit/binary_messenger.h"
#include "toolkit/entry.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    runner::AppDelegate::prepareEnvironment();
    QApplication app(argc, argv);
    runner::AppDelegate::configure(app);

    const runner::AppEntry entry = runner::loadAppEntry(runner::appLibraryPath(QCoreApplication::applicationDirPath()));
    if (!entry.function) {
        std::fprintf(stderr, "quorvel: %s\n", qUtf8Printable(entry.error));
        return 1;
    }

    toolkit::BinaryMessenger messenger;  // outlives the window: late calls still get an answer
    runner::MainWindow window(&messenger);
    runner::installStartupProbe(&window);
    toolkit::HostContext context{toolkit::kAbiVersion, window.content(), &messenger};
    if (const int code = entry.function(&context); code != 0) {
        std::fprintf(stderr, "quorvel: 应用库入口返回错误 %d\n", code);
        return 1;
    }
    window.show();
    return app.exec();
}
