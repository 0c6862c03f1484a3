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

#include <QAbstractButton>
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
        while (navigator.pop()) {}
        runTask(AuthService::instance().logout());
    }

    void signIn() { runTask(AuthService::instance().login("player@example.com", "secret1")); }
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(navigator.topRoute());
    }
    template <typename T>
    T *named(const char *name) const
    {
        return navigator.topRoute() ? navigator.topRoute()->findChild<T *>(name) : nullptr;
    }
    QString toastText() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                return entry->property("message").toString();
        return {};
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
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TempHome home;
    StandinBackend backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
};

}  // namespace testsupport
