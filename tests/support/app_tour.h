#pragma once
// Tours only (programs that take pictures for a person to look at, not tests): the application's
// frame in a real main window, started through its entry point, with the window's pictures saved
// into an output folder. The caller sets up its scratch HOME before the QApplication exists.

#include "support/run_task.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/entry.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/game/game_page.h"

#include <QDir>
#include <QMainWindow>
#include <QPixmap>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>

extern "C" int quorvel_app_main(toolkit::HostContext *context);

namespace testsupport {

// The window sizes every screen is looked at in: wide, the rail's width, portrait.
inline const QSize kTourSizes[] = {{1360, 820}, {1100, 720}, {900, 1000}};

// "name-WIDTHxHEIGHT", the name of a picture taken at that size.
inline QByteArray tourName(const char *name, QSize size)
{
    return QByteArray(name) + '-' + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

class AppTour {
public:
    explicit AppTour(const char *outDir) : out_(QString::fromLocal8Bit(outDir)) { QDir().mkpath(out_.path()); }
    AppTour(const AppTour &) = delete;
    AppTour &operator=(const AppTour &) = delete;

    // Starts the application in the window (1360x820, shown) over the given host channel; its game
    // page, or nullptr when the entry point refused.
    GamePage *start(toolkit::BinaryMessenger *messenger)
    {
        auto *content = new QWidget;
        window_.setCentralWidget(content);
        toolkit::HostContext context{toolkit::kAbiVersion, content, messenger};
        if (quorvel_app_main(&context) != 0)
            return nullptr;
        window_.resize(1360, 820);
        window_.show();
        // Active, as the window a player works in is: the keyboard's focus shows where it is.
        window_.activateWindow();
        if (!QTest::qWaitForWindowActive(&window_))
            std::fprintf(stderr, "tour: the window did not become active\n");
        return qobject_cast<GamePage *>(toolkit::rootNavigatorKey.currentState()->home());
    }

    // Lets the window settle, saves a picture of it (or of `what`) as OUTDIR/name.png, prints the path.
    void shot(const char *name, QWidget *what = nullptr,
              std::chrono::milliseconds settle = std::chrono::milliseconds(500))
    {
        pumpEvents(settle);
        save(name, (what ? what : static_cast<QWidget *>(&window_))->grab());
    }

    // Saves the picture as OUTDIR/name.png and prints the path.
    void save(const char *name, const QPixmap &picture)
    {
        const QString path = out_.filePath(QString::fromLatin1(name) + ".png");
        picture.save(path);
        std::printf("%s\n", qPrintable(path));
    }

    // A picture at each of the tour's sizes, named by tourName; the window is 1360x820 afterwards.
    void shotAtSizes(const char *name, std::chrono::milliseconds settle = std::chrono::milliseconds(500))
    {
        for (const QSize size : kTourSizes) {
            resize(size.width(), size.height());
            shot(tourName(name, size).constData(), nullptr, settle);
        }
        resize(1360, 820);
    }

    // Resizes the window and waits until the window system has applied the size.
    void resize(int width, int height)
    {
        window_.resize(width, height);
        waitFor([&] { return window_.width() == width && window_.height() == height; }, std::chrono::seconds(3));
    }

    QMainWindow &window() { return window_; }

private:
    QDir out_;
    QMainWindow window_;
};

}  // namespace testsupport
