#include "window_geometry.h"

#include "main_window.h"
#include "support/queued_work.h"
#include "support/run_task.h"
#include "toolkit/binary_messenger.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(WindowGeometry, FollowsTheUsableScreenArea)
{
    struct Case {
        std::optional<QRect> visible;
        int titleBar;
        QSize content;
        std::optional<QPoint> topLeft;
    };
    const Case cases[] = {
        // Height limited by the screen, width by the height.
        {QRect(0, 0, 1440, 875), 28, {1355, 847}, QPoint(42, 0)},
        // Height capped at 940.
        {QRect(0, 0, 2560, 1415), 28, {1448, 940}, QPoint(556, 0)},
        // A panel on the left and one on top move the window with the usable area.
        {QRect(64, 27, 1856, 1053), 0, {1448, 940}, QPoint(268, 27)},
        // Width limited by a narrow screen.
        {QRect(0, 0, 1000, 1000), 30, {1000, 940}, QPoint(0, 0)},
        // A screen smaller than the minimum keeps the minimum.
        {QRect(0, 0, 800, 600), 0, {900, 680}, QPoint(-50, 0)},
        // No screen: a fixed size, placed by the window system.
        {std::nullopt, 28, {1360, 820}, std::nullopt},
    };
    for (const Case &c : cases) {
        const runner::WindowPlacement placement = runner::placeWindow(c.visible, c.titleBar);
        EXPECT_EQ(placement.contentSize, c.content) << c.content.width() << "x" << c.content.height();
        EXPECT_EQ(placement.frameTopLeft, c.topLeft) << c.content.width() << "x" << c.content.height();
    }
}

// Where the window system knows the frame when the window is shown (the offscreen platform does),
// the window is placed with its title bar before its first frame, which is painted once.
TEST(MainWindowPlacement, TheFirstFrameIsPaintedOnceAtTheFinalSize)
{
    toolkit::BinaryMessenger messenger;
    runner::MainWindow window(&messenger);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(testsupport::waitFor([&counter] { return counter.paints > 0; }));
    testsupport::drainQueuedWork();  // a second paint would be on its way by now
    EXPECT_EQ(counter.paints, 1);
    const int titleBar = window.frameGeometry().height() - window.height();
    EXPECT_EQ(window.size(),
              runner::placeWindow(QGuiApplication::primaryScreen()->availableGeometry(), titleBar).contentSize);
}

}  // namespace
