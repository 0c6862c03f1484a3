#include "support/run_task.h"
#include "toolkit/root_navigator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

QWidget *dialog(QSize size)
{
    auto *w = new QWidget;
    w->setMinimumSize(size);
    return w;
}

// Awaits a push and records its result, so that a test can pop it later.
struct Pushed {
    std::optional<QVariant> result;
    QCoro::Task<> task;
};

std::unique_ptr<Pushed> push(RootNavigator &navigator, QWidget *route, RouteOptions options = {})
{
    auto pushed = std::make_unique<Pushed>();
    pushed->task = [](RootNavigator &n, QWidget *r, RouteOptions o, Pushed *p) -> QCoro::Task<> {
        p->result = co_await n.push(r, std::move(o));
    }(navigator, route, std::move(options), pushed.get());
    return pushed;
}

class RootNavigatorTest : public ::testing::Test {
protected:
    RootNavigatorTest()
    {
        navigator.setHome(home);
        navigator.resize(800, 600);
        navigator.show();
    }

    NavigatorKey key;
    RootNavigator navigator{&key};
    QPushButton *home = new QPushButton("home");
};

}  // namespace

TEST_F(RootNavigatorTest, KeyReachesTheNavigatorWhileItIsAttached)
{
    EXPECT_EQ(key.currentState(), &navigator);
    navigator.setNavigatorKey(nullptr);
    EXPECT_EQ(key.currentState(), nullptr);
    {
        NavigatorKey other;
        RootNavigator shortLived(&other);
        EXPECT_EQ(other.currentState(), &shortLived);
    }
}

TEST_F(RootNavigatorTest, PushCompletesWithTheResultItWasPoppedWith)
{
    QWidget *route = dialog({300, 200});
    auto pushed = push(navigator, route);
    EXPECT_EQ(navigator.routeCount(), 1);
    EXPECT_EQ(navigator.topRoute(), route);
    EXPECT_EQ(RootNavigator::of(route), &navigator);
    EXPECT_EQ(route->mapTo(&navigator, QPoint(0, 0)), QPoint(250, 200));  // centred
    EXPECT_FALSE(pushed->result);

    EXPECT_TRUE(navigator.pop(42));
    ASSERT_TRUE(pushed->result);
    EXPECT_EQ(*pushed->result, QVariant(42));
    EXPECT_EQ(navigator.routeCount(), 0);
    EXPECT_FALSE(navigator.pop());
}

TEST_F(RootNavigatorTest, BarrierDismissesWithNullUnlessTheRouteForbidsItAndEscapeAlways)
{
    auto closable = push(navigator, dialog({300, 200}));
    QWidget *barrier = navigator.childAt(10, 10);
    ASSERT_NE(barrier, nullptr);
    EXPECT_NE(barrier, home);
    QTest::mouseClick(navigator.childAt(400, 300), Qt::LeftButton);  // inside the card: stays
    EXPECT_EQ(navigator.routeCount(), 1);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(closable->result);
    EXPECT_FALSE(closable->result->isValid());

    // A route a click beside does not close still closes on Escape, as its cancel would.
    RouteOptions modal;
    modal.barrierDismissible = false;
    auto sticky = push(navigator, dialog({300, 200}), modal);
    QTest::mouseClick(navigator.childAt(10, 10), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(navigator.routeCount(), 1);
    EXPECT_FALSE(sticky->result);
    QTest::keyClick(navigator.topRoute(), Qt::Key_Escape);
    ASSERT_TRUE(sticky->result);
    EXPECT_FALSE(sticky->result->isValid());

    // Unless it cannot be cancelled now (its cancel disabled while it works).
    bool working = true;
    modal.dismissibleNow = [&working] { return !working; };
    auto busy = push(navigator, dialog({300, 200}), modal);
    QTest::keyClick(navigator.topRoute(), Qt::Key_Escape);
    EXPECT_EQ(navigator.routeCount(), 1);
    working = false;
    EXPECT_TRUE(navigator.dismissTop());
    ASSERT_TRUE(busy->result);
    EXPECT_FALSE(busy->result->isValid());
}

// A route opens with the keyboard in its first field (in tab order, a field that takes typing),
// else on its first control, never on its frame; closing it gives the focus back to what had it
// before.
TEST_F(RootNavigatorTest, ARouteTakesTheFocusIntoItsFirstFieldAndGivesItBack)
{
    auto *typed = new QLineEdit(home);
    typed->show();
    navigator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    typed->setFocus();
    ASSERT_EQ(navigator.focusWidget(), typed);

    auto *form = dialog({300, 200});
    auto *column = new QVBoxLayout(form);
    column->addWidget(new QPushButton("帮助"));
    auto *locked = new QLineEdit;
    locked->setEnabled(false);
    column->addWidget(locked);
    auto *readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    column->addWidget(readOnly);
    auto *first = new QLineEdit;
    column->addWidget(first);
    column->addWidget(new QLineEdit);
    auto withFields = push(navigator, form);
    EXPECT_EQ(navigator.focusWidget(), first);

    auto *message = dialog({200, 100});
    new QVBoxLayout(message);
    auto *ok = new QPushButton("好");
    message->layout()->addWidget(ok);
    auto withoutFields = push(navigator, message);
    EXPECT_EQ(navigator.focusWidget(), ok);  // Enter and Space press it at once

    navigator.pop();
    EXPECT_EQ(navigator.focusWidget(), first);
    navigator.pop();
    EXPECT_EQ(navigator.focusWidget(), typed);
}

TEST_F(RootNavigatorTest, PoppingALowerRouteClosesTheOnesAboveWithNull)
{
    QWidget *lower = dialog({400, 300});
    auto first = push(navigator, lower);
    // The upper route's waiter pushes a new route as soon as it resumes.
    std::unique_ptr<Pushed> next;
    const auto pushUpper = [&]() -> QCoro::Task<> {
        const QVariant result = co_await navigator.push(dialog({200, 100}));
        EXPECT_FALSE(result.isValid());
        next = push(navigator, dialog({100, 100}));
    };
    auto upper = pushUpper();

    EXPECT_TRUE(navigator.popRoute(lower, "lower"));
    EXPECT_EQ(first->result, QVariant("lower"));
    ASSERT_TRUE(next);
    EXPECT_EQ(navigator.routeCount(), 1);
    EXPECT_FALSE(next->result);
    navigator.pop();
}

TEST_F(RootNavigatorTest, ARouteDeletedElsewhereCompletesWithNull)
{
    QWidget *route = dialog({300, 200});
    auto pushed = push(navigator, route);
    delete route;
    ASSERT_TRUE(pushed->result);
    EXPECT_FALSE(pushed->result->isValid());
    EXPECT_EQ(navigator.routeCount(), 0);
}

TEST_F(RootNavigatorTest, OverlayTakesClicksOnlyWhereItHasEntries)
{
    QSignalSpy clicks(home, &QPushButton::clicked);
    auto *entry = new QWidget;
    navigator.overlay()->insert(entry, [](const QSize &, const QWidget &) { return QRect(100, 100, 50, 50); });
    EXPECT_EQ(navigator.childAt(120, 120), entry);
    EXPECT_EQ(navigator.childAt(10, 10), home);
    EXPECT_EQ(navigator.childAt(160, 120), home);

    // Routes pushed later still lie beneath the overlay.
    auto pushed = push(navigator, dialog({300, 200}));
    EXPECT_EQ(navigator.childAt(120, 120), entry);
    navigator.pop();

    navigator.overlay()->remove(entry);
    EXPECT_EQ(navigator.childAt(120, 120), home);
    EXPECT_TRUE(navigator.overlay()->entries().isEmpty());

    // A real click through the window reaches the home screen beneath the empty overlay.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    QTest::mouseClick(navigator.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
}
