/*
 * Runs toasts against a real root navigator window and reads their state back from the overlay.
 * Each test calls showAppToast, finds the visible entry through toast(), and checks the message,
 * progress, pill rectangle and leaving flag that the toast exposes as properties. Entrance and
 * exit durations are shared by the whole program through setAppToastTimings, so a test picks very
 * short or hour-long ones before it shows a toast, to let an animation finish or to hold it
 * midway. The colour test renders the window into an image instead.
 */
#include "support/run_task.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/app_toast.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::pumpEvents;

namespace {

// The navigator registers under rootNavigatorKey, which is how showAppToast, called without a
// window, finds the overlay that these tests inspect.
class AppToastTest : public ::testing::Test {
protected:
    AppToastTest()
    {
        setAppToastTimings(quick);
        navigator.setHome(new QWidget);
        navigator.resize(900, 680);
        navigator.show();
    }

    // The toasts in the overlay (at most one is expected).
    QList<QWidget *> toasts() const
    {
        QList<QWidget *> found;
        // The visibility check matters because a replaced toast may linger, hidden, until it is
        // deleted; it must not count as shown.
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                found << entry;
        return found;
    }
    QWidget *toast() const
    {
        const auto all = toasts();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_LE(all.size(), 1);
        return all.isEmpty() ? nullptr : all.first();
    }
    static QString message(QWidget *t) { return t->property("message").toString(); }
    static qreal progress(QWidget *t) { return t->property("progress").toReal(); }
    // In the toast's own coordinates; map it to the navigator before comparing it with the window
    // or an image.
    static QRect pill(QWidget *t) { return t->property("pillRect").toRect(); }

    // The timings outlive the fixture, so the defaults are put back for whatever test runs next.
    ~AppToastTest() override { setAppToastTimings(AppToastTimings{}); }

    static bool shownFully(QWidget *t) { return t && progress(t) == 1.0; }
    static bool isLeaving(QWidget *t) { return t && t->property("leaving").toBool(); }

    // Lets at least that much real time pass with the event loop running (a lower bound only:
    // every expectation after it holds however much longer a loaded machine takes).
    static void letTimePass(std::chrono::milliseconds atLeast) { pumpEvents(atLeast); }

    QImage paint()
    {
        // Sized in widget coordinates, so one image pixel matches one navigator unit and mapped
        // positions can index it directly.
        QImage image(navigator.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        navigator.render(&image);
        return image;
    }

    static constexpr AppToastTimings quick{5ms, 5ms};
    static constexpr AppToastTimings never{1h, 1h};  // an animation that stays under way

    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
};

}  // namespace

TEST_F(AppToastTest, InfoByDefaultNearTheTopForTwoAndAHalfSeconds)
{
    // Replaces the quick timings from the constructor, with which the entrance could be over
    // before progress is read.
    setAppToastTimings(AppToastTimings{});
    showAppToast("棋谱已保存");
    QWidget *t = toast();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(message(t), "棋谱已保存");
    EXPECT_EQ(t->property("kind").toInt(), int(AppToastKind::info));
    EXPECT_LT(progress(t), 1.0);  // the entrance plays

    ASSERT_TRUE(testsupport::waitFor([&] { return shownFully(t); }));
    ASSERT_EQ(toast(), t);
    const QRect placed = pill(t).translated(t->mapTo(&navigator, QPoint(0, 0)));
    EXPECT_EQ(placed.top(), 56);
    // The tolerance covers QRect::center() rounding down: a pill spanning 400 to 499 in the 900
    // wide window reports 449, not 450.
    EXPECT_NEAR(placed.center().x(), navigator.width() / 2, 1);

    EXPECT_TRUE(testsupport::waitFor([&] { return toast() == nullptr; }, 60s));  // its time, then the exit
}

TEST_F(AppToastTest, ANewToastReplacesTheShownOneAtOnceAndKeepsItsOwnTime)
{
    setAppToastTimings(never);
    showAppToast("first", AppToastKind::error, 50ms);
    // A QPointer, because the replacement may delete this view; it then turns null instead of
    // dangling.
    QPointer<QWidget> first = toast();
    ASSERT_NE(first, nullptr);
    letTimePass(10ms);
    ASSERT_LT(progress(first), 1.0);  // mid-entrance

    // Needed for the second toast's exit: with the hour-long one the 60s wait at the end would run
    // out.
    setAppToastTimings(quick);
    showAppToast("second", AppToastKind::success, 3s);
    QWidget *second = toast();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(message(second), "second");
    EXPECT_EQ(progress(second), 1.0);  // fully shown, no entrance of its own
    EXPECT_TRUE(first.isNull() || !first->isVisible());

    letTimePass(200ms);  // well past the first one's time; the second has its own
    EXPECT_EQ(toast(), second);
    EXPECT_EQ(progress(second), 1.0);
    EXPECT_FALSE(isLeaving(second));
    EXPECT_TRUE(testsupport::waitFor([&] { return toast() == nullptr; }, 60s));
}

TEST_F(AppToastTest, AToastShownDuringTheExitStaysForItsOwnTime)
{
    // A 5ms entrance and an hour-long exit: the toast starts leaving soon and is then still on its
    // way out when the next one arrives.
    setAppToastTimings(AppToastTimings{5ms, 1h});
    showAppToast("leaving", AppToastKind::info, 20ms);
    QPointer<QWidget> leaving = toast();
    ASSERT_NE(leaving, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return isLeaving(leaving); }));  // exit under way

    showAppToast("staying", AppToastKind::info, 60s);
    QWidget *staying = toast();
    ASSERT_NE(staying, nullptr);
    EXPECT_EQ(message(staying), "staying");
    EXPECT_EQ(progress(staying), 1.0);

    // The old exit runs to its end (unless the old view is already gone); its dismissal must not
    // take the new toast along.
    if (leaving) {
        auto *exit = leaving->findChild<QVariantAnimation *>();
        ASSERT_NE(exit, nullptr);
        // Jumping to the end of the duration finishes the animation now, so whatever is tied to
        // its end runs without the hour's wait.
        exit->setCurrentTime(exit->duration());
    }
    letTimePass(50ms);
    EXPECT_EQ(toast(), staying);
    EXPECT_EQ(progress(staying), 1.0);
    EXPECT_FALSE(isLeaving(staying));
    // It is still the toast on screen: the next one replaces it.
    showAppToast("next", AppToastKind::info, 60s);
    // Counts through toasts() to require exactly one; toast() would accept none.
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(message(toasts().first()), "next");
    EXPECT_EQ(progress(toasts().first()), 1.0);
}

TEST_F(AppToastTest, WithoutANavigatorNothingIsShownAndTheShownToastStays)
{
    showAppToast("shown", AppToastKind::info, 60s);
    QWidget *shown = toast();
    ASSERT_NE(shown, nullptr);

    // Without the key the navigator cannot be found, though its window and overlay still exist.
    navigator.setNavigatorKey(nullptr);
    showAppToast("dropped");
    EXPECT_EQ(toast(), shown);
    EXPECT_EQ(message(shown), "shown");
    letTimePass(50ms);
    EXPECT_EQ(toast(), shown);
    navigator.setNavigatorKey(&toolkit::rootNavigatorKey);
}

TEST_F(AppToastTest, LongMessagesWrapWithinTheMaximumWidth)
{
    showAppToast("短", AppToastKind::info, 60s);
    const QRect shortPill = pill(toast());
    showAppToast(QString("这是一条很长的提示信息，").repeated(30), AppToastKind::info, 60s);
    const QRect longPill = pill(toast());
    EXPECT_LE(longPill.width(), 480);
    // The lower bound shows that the text wraps because it reached the limit, not at some much
    // narrower width.
    EXPECT_GT(longPill.width(), 400);
    EXPECT_GT(longPill.height(), 4 * shortPill.height());
    EXPECT_LT(shortPill.width(), 120);

    // A narrow window keeps the pill inside it.
    navigator.resize(300, 400);
    QWidget *t = toast();
    EXPECT_LE(pill(t).width(), 300 - 32);
    EXPECT_GE(t->mapTo(&navigator, pill(t).topLeft()).x(), 0);
}

TEST_F(AppToastTest, ErrorPillIsRedAndInfoPillIsGreen)
{
    struct Case {
        AppToastKind kind;
        bool red;
    };
    for (const Case c :
         {Case{AppToastKind::error, true}, Case{AppToastKind::info, false}, Case{AppToastKind::success, false}}) {
        showAppToast("落子无效", c.kind, 60s);
        // Only the first case plays an entrance; the later toasts replace a shown one and appear
        // complete. Colours are read at full progress, as a half-finished entrance could blend
        // them with the background.
        ASSERT_TRUE(testsupport::waitFor([&] { return shownFully(toast()); }));
        QWidget *t = toast();
        const QRect placed = pill(t).translated(t->mapTo(&navigator, QPoint(0, 0)));
        const QImage image = paint();
        // Eight pixels in lies between the pill's edge and its icon, so this samples plain
        // background.
        const QRgb body = image.pixel(placed.left() + 8, placed.center().y());
        const QRgb icon = image.pixel(placed.left() + 17, placed.center().y());  // the icon's circle
        if (c.red) {
            // The exact value can be compared because the image starts opaque black, which keeps
            // alpha at FF.
            EXPECT_EQ(body, 0xFFB3261E) << "kind " << int(c.kind);
        } else {
            EXPECT_GT(qGreen(body), qRed(body) + 50) << "kind " << int(c.kind);
            EXPECT_GT(qGreen(body), qBlue(body) + 10) << "kind " << int(c.kind);
        }
        EXPECT_GT(qRed(icon), 200) << "kind " << int(c.kind);
        EXPECT_GT(qGreen(icon), 200) << "kind " << int(c.kind);
        EXPECT_GT(qBlue(icon), 200) << "kind " << int(c.kind);
        // Beside the pill the screen beneath shows through.
        EXPECT_NE(image.pixel(placed.left() - 40, placed.center().y()), body);
    }
}
