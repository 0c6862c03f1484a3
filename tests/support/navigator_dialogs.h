#pragma once
// Test-only: dialogs shown over a root navigator (the application's, through its key) against the
// stand-in backend, as the cloud dialogs and the notice and feedback dialogs are tested.

#include "services/account/auth_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/overlay.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/row_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace testsupport {

struct NavigatorDialogs : ::testing::Test {
    NavigatorDialogs()
    {
        backend.pointApplicationHere();
        runTask(AuthService::instance().logout());
        backend.addAccount("player@example.com", "secret1");
        navigator.resize(1000, 760);
        navigator.setHome(new QWidget);
        navigator.show();
    }
    ~NavigatorDialogs() override
    {
        // Closes the routes while the backend and the temporary home still exist, since members
        // are destroyed only after this body.
        while (navigator.pop()) {}
        runTask(AuthService::instance().logout());
    }

    void signIn() { runTask(AuthService::instance().login("player@example.com", "secret1")); }
    template <typename T>
    T *top() const
    {
        // Null when the top route is of another type or there is none.
        return qobject_cast<T *>(navigator.topRoute());
    }
    template <typename T>
    T *named(const char *name) const
    {
        // Searches only below the top route, so a control of a covered dialog is not found, nor is
        // the route itself.
        return navigator.topRoute() ? navigator.topRoute()->findChild<T *>(name) : nullptr;
    }
    QString toastText() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                return entry->property("message").toString();
        return {};
    }
    void clearToasts()
    {
        // Hidden toasts go too, so a later toastText() can only return a message shown after this
        // call.
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast")
                navigator.overlay()->remove(entry);
    }
    int requests(const QString &method, const QString &path) const
    {
        int count = 0;
        for (const auto &request : backend.log())
            count += request.method == method && request.path == path;
        return count;
    }
    void click(QAbstractButton *button)
    {
        // A failed assertion leaves only this helper; the calling test is marked failed but runs
        // on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks what a list's row paints as its control `id` (the row's own tap, one of its buttons).
    void clickRow(RowListView *list, int row, int id)
    {
        const QModelIndex index = list->model()->index(row, 0);
        // Scrolls first because visualRect() is relative to the viewport, and a row out of view
        // would put the click outside it. Control rectangles are relative to their row: a row at
        // (0, 120) with a control centred on (30, 10) is clicked at (30, 130).
        list->scrollTo(index);
        for (const RowControl &control : controlsOf(list, row)) {
            if (control.id == id) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(index).topLeft() + control.rect.center());
                return;
            }
        }
        ADD_FAILURE() << "row " << row << " has no control " << id;
    }
    static QList<RowControl> controlsOf(RowListView *list, int row)
    {
        // The cast is unchecked, so the list must still have a RowListDelegate. The viewport's
        // width leaves out a scroll bar that takes up room.
        const auto *delegate = static_cast<RowListDelegate *>(list->itemDelegate());
        return delegate->controls(list->model()->index(row, 0), list->viewport()->width());
    }
    // Presses Tab (or Shift+Tab) where the focus is.
    void tab(bool forward = true)
    {
        // With nothing focused the key goes to the navigator. Shift+Tab is sent as Backtab with
        // Shift, the form in which Qt delivers it.
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &navigator, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
    }

    // The order matters: the temporary home is in place before the backend and navigator are
    // built, and is undone after both are gone.
    TempHome home;
    StandinBackend backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
};

}  // namespace testsupport
