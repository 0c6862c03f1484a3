// The WeChat sign-in page in a real window under Xvfb (xcb, Mesa): the application is prepared as
// the host prepares it, the web module is loaded at run time, its page loads, and the QR sign-in
// it belongs to completes against the stand-in backend.
#include "app_delegate.h"
#include "services/account/auth_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/account/login_dialog.h"
#include "ui/account/qr_poller.h"
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/web_module.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>

using testsupport::runTask;
using testsupport::waitFor;

namespace {

TEST(WechatWebView, LoadsInARealWindowAndTheQrSignInCompletes)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const web_module::Module &module = web_module::shared();
    ASSERT_NE(module.create, nullptr) << module.problem.toStdString();

    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    runTask(AuthService::instance().logout());
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    navigator.setHome(new QWidget);
    navigator.resize(1000, 720);
    navigator.show();

    std::optional<bool> answer;
    auto keep = [](QCoro::Task<bool> shown, std::optional<bool> &into) -> QCoro::Task<> {
        into = co_await std::move(shown);
    };
    QCoro::Task<> running = keep(showLoginDialog(navigator.home()), answer);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<LoginDialog *>(navigator.topRoute()) != nullptr; }));
    auto *dialog = qobject_cast<LoginDialog *>(navigator.topRoute());
    dialog->findChild<QAbstractButton *>("loginWechat")->click();

    ASSERT_TRUE(waitFor([&] { return dialog->findChild<WechatAuthWebView *>() != nullptr; }));
    auto *page = dialog->findChild<WechatAuthWebView *>();
    ASSERT_TRUE(waitFor([&] { return page->loaded() || !page->error().isEmpty(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(page->loaded());
    EXPECT_EQ(page->error(), "");
    auto *web = page->findChild<QWidget *>("wechatWebView");
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(web->size(), page->size());
    EXPECT_FALSE(page->findChild<QWidget *>("wechatCover")->isVisible());

    backend.authorizeQr(dialog->qrSession()->state);
    dialog->findChild<QrPoller *>()->tick();
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(AuthService::instance().isLoggedIn());

    while (navigator.routeCount() > 0)
        navigator.pop();
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    runTask(AuthService::instance().logout());
}

}  // namespace

int main(int argc, char **argv)
{
    testsupport::TempHome home;
    // As the host does before its application object exists: without it the web engine crashes
    // on its first page under xcb with Mesa.
    runner::AppDelegate::prepareEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
