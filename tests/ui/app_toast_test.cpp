/*
 * Exercises the application's toast messages in a real navigator window held by the fixture. The
 * tests call showAppToast, which finds the window through rootNavigatorKey, then look for the
 * toast among the navigator's overlay entries and read its state from dynamic properties. Timing
 * is checked by pumping the event loop and polling, because entrance, stay and exit all run on the
 * clock. Together the tests fix the toast's place, its replacement by a newer one, its behaviour
 * without a navigator, its wrapping and its colours.
 */
#include "app_globals.h"
#include "support/run_task.h"
#include "toolkit/root_navigator.h"
#include "ui/app_toast.h"

#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::pumpEvents;

namespace {

class AppToastTest : public ::testing::Test {
protected:
    // The window is shown with a fixed size before a test body runs, so positions such as the
    // centre at 900 / 2 = 450 can be checked against it.
    AppToastTest()
    {
        navigator.setHome(new QWidget);
        navigator.resize(900, 680);
        navigator.show();
    }

    // The toasts in the overlay (at most one is expected).
    QList<QWidget *> toasts() const
    {
        // Entries are matched by object name and visibility, so a hidden entry still in the
        // overlay does not count as a toast.
        QList<QWidget *> found;
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                found << entry;
        return found;
    }
    QWidget *toast() const
    {
        // More than one toast is recorded as a failure but does not stop the test; the first is
        // still returned, and null means that none is shown.
        const auto all = toasts();
        EXPECT_LE(all.size(), 1);
        return all.isEmpty() ? nullptr : all.first();
    }
    static QString message(QWidget *t) { return t->property("message").toString(); }
    static qreal progress(QWidget *t) { return t->property("progress").toReal(); }
    // The rectangle is in the toast widget's own coordinates; a test that needs window positions
    // must translate it with mapTo first.
    static QRect pill(QWidget *t) { return t->property("pillRect").toRect(); }

    QImage paint()
    {
        QImage image(navigator.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        navigator.render(&image);
        return image;
    }

    toolkit::RootNavigator navigator{&rootNavigatorKey};
};

}  // namespace

TEST_F(AppToastTest, InfoByDefaultNearTheTopForTwoAndAHalfSeconds)
{
    EXPECT_EQ(toString(AppToastKind::info), "AppToastKind.info");
    showAppToast("棋谱已保存");
    QWidget *t = toast();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(message(t), "棋谱已保存");
    EXPECT_EQ(t->property("kind").toInt(), int(AppToastKind::info));
    EXPECT_LT(progress(t), 1.0);  // the entrance plays

    ASSERT_TRUE(testsupport::waitFor([&] { return progress(t) == 1.0; }));
    ASSERT_EQ(toast(), t);
    // Moves the pill from the toast's coordinates into the window's, where the distance from the
    // top edge is measured.
    const QRect placed = pill(t).translated(t->mapTo(&navigator, QPoint(0, 0)));
    EXPECT_EQ(placed.top(), 56);
    EXPECT_NEAR(placed.center().x(), navigator.width() / 2, 1);

    EXPECT_TRUE(testsupport::waitFor([&] { return toast() == nullptr; }, 10s));  // its time, then the exit
}

TEST_F(AppToastTest, ANewToastReplacesTheShownOneAtOnceAndKeepsItsOwnTime)
{
    showAppToast("first", AppToastKind::error, 150ms);
    pumpEvents(30ms);  // mid-entrance
    showAppToast("second", AppToastKind::success, 1000ms);
    QWidget *second = toast();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(message(second), "second");
    EXPECT_EQ(progress(second), 1.0);  // fully shown, no entrance of its own

    // With the 30 ms above, about 380 ms have gone by: past the first toast's 150 ms, well short
    // of the second's 1000 ms.
    pumpEvents(350ms);  // the first one's timer fires meanwhile; the second's cannot have
    EXPECT_EQ(toast(), second);
    EXPECT_EQ(progress(second), 1.0);
    EXPECT_TRUE(testsupport::waitFor([&] { return toast() == nullptr; }, 10s));
}

TEST_F(AppToastTest, AToastShownDuringTheExitStaysForItsOwnTime)
{
    showAppToast("leaving", AppToastKind::info, 600ms);
    // A guarded pointer, because the toast may be deleted while the event loop runs in the waits
    // below; the lambdas test it before reading progress.
    QPointer<QWidget> leaving = toast();
    ASSERT_NE(leaving, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return leaving && progress(leaving) == 1.0; }));  // entrance done
    ASSERT_TRUE(testsupport::waitFor([&] { return leaving && progress(leaving) < 1.0; }));   // exit under way

    showAppToast("staying", AppToastKind::info, 60s);
    QWidget *staying = toast();
    ASSERT_NE(staying, nullptr);
    EXPECT_EQ(message(staying), "staying");
    // The old exit's animation would have ended by now and removed its entry.
    pumpEvents(300ms);
    EXPECT_EQ(toast(), staying);
    EXPECT_EQ(progress(staying), 1.0);
}

TEST_F(AppToastTest, WithoutANavigatorNothingIsShownAndTheShownToastStays)
{
    showAppToast("shown", AppToastKind::info, 5000ms);
    QWidget *shown = toast();
    ASSERT_NE(shown, nullptr);

    // Without its key the navigator can no longer be found through rootNavigatorKey, which is how
    // the window goes missing for showAppToast.
    navigator.setNavigatorKey(nullptr);
    showAppToast("dropped");
    EXPECT_EQ(toast(), shown);
    EXPECT_EQ(message(shown), "shown");
    pumpEvents(50ms);
    EXPECT_EQ(toast(), shown);
    navigator.setNavigatorKey(&rootNavigatorKey);
}

TEST_F(AppToastTest, LongMessagesWrapWithinTheMaximumWidth)
{
    showAppToast("短", AppToastKind::info, 5000ms);
    const QRect shortPill = pill(toast());
    showAppToast(QString("这是一条很长的提示信息，").repeated(30), AppToastKind::info, 5000ms);
    // Read without waiting: a toast that replaces another is fully shown at once.
    const QRect longPill = pill(toast());
    EXPECT_LE(longPill.width(), 480);
    EXPECT_GT(longPill.width(), 400);
    EXPECT_GT(longPill.height(), 4 * shortPill.height());
    EXPECT_LT(shortPill.width(), 120);

    // A narrow window keeps the pill inside it.
    navigator.resize(300, 400);
    QWidget *t = toast();
    // Leaves 32 pixels of the window's width free, so the pill may be at most 268 wide here.
    EXPECT_LE(pill(t).width(), 300 - 32);
    EXPECT_GE(t->mapTo(&navigator, pill(t).topLeft()).x(), 0);
}

TEST_F(AppToastTest, ErrorPillIsRedAndInfoPillIsGreen)
{
    struct Case {
        AppToastKind kind;
        bool red;
    };
    for (const Case c : {Case{AppToastKind::error, true}, Case{AppToastKind::info, false}, Case{AppToastKind::success, false}}) {
        showAppToast("落子无效", c.kind, 5000ms);
        QWidget *t = nullptr;
        // The entrance animation runs on the clock: wait until it has finished, however busy the machine.
        for (int i = 0; i < 250 && !(t && progress(t) == 1.0); ++i) {
            pumpEvents(20ms);
            t = toast();
        }
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(progress(t), 1.0);
        const QRect placed = pill(t).translated(t->mapTo(&navigator, QPoint(0, 0)));
        const QImage image = paint();
        // Samples the pill 8 pixels inside its left edge at mid-height, before the icon begins;
        // the next sample, at 17, falls on the icon.
        const QRgb body = image.pixel(placed.left() + 8, placed.center().y());
        const QRgb icon = image.pixel(placed.left() + 17, placed.center().y());  // the icon's circle
        if (c.red) {
            EXPECT_EQ(body, 0xFFB3261E) << toString(c.kind).toStdString();
        } else {
            // Compares channels by a margin and not by an exact colour, so any clearly green pill
            // passes, while the error pill above must match exactly.
            EXPECT_GT(qGreen(body), qRed(body) + 50) << toString(c.kind).toStdString();
            EXPECT_GT(qGreen(body), qBlue(body) + 10) << toString(c.kind).toStdString();
        }
        EXPECT_GT(qRed(icon), 200) << toString(c.kind).toStdString();
        EXPECT_GT(qGreen(icon), 200) << toString(c.kind).toStdString();
        EXPECT_GT(qBlue(icon), 200) << toString(c.kind).toStdString();
        // Beside the pill the screen beneath shows through.
        EXPECT_NE(image.pixel(placed.left() - 40, placed.center().y()), body);
    }
}
