// Pictures of the account dialogs as a player sees them, in a real window (run under Xvfb with the
// xcb platform) against the stand-in backend: the login dialog in each mode and both QR views,
// the profile dialog wide and narrow, the birthday picker's three views, and the bind, password
// and deletion dialogs. Usage: account_tour OUTDIR (tools/screenshot.sh --account OUTDIR).
// Runs in a scratch HOME so that nothing of the user's is read or written.

#include "app_delegate.h"
#include "services/account/auth_service.h"
#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/account/profile_dialog.h"
#include "ui/account/qr_poller.h"
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <functional>

using testsupport::pumpEvents;
using testsupport::waitFor;

namespace {

QDir out;
toolkit::RootNavigator *navigator = nullptr;

void shoot(const char *name, int settleMs = 500)
{
    pumpEvents(std::chrono::milliseconds(settleMs));
    const QString path = out.filePath(QString::fromLatin1(name) + ".png");
    navigator->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Whether the shown WeChat page has loaded or given its error: before that it says "正在加载…".
// Its load limit is 15 s, so waiting a little longer always ends in one or the other.
bool wechatPageSettled()
{
    for (auto *view : navigator->findChildren<WechatAuthWebView *>())
        if (view->isVisible())
            return view->loaded() || !view->error().isEmpty();
    return false;
}

void waitForWechatPage()
{
    if (!waitFor(wechatPageSettled, std::chrono::seconds(20)))
        std::fprintf(stderr, "account_tour: the WeChat page neither loaded nor failed\n");
}

// A picture at each of the tours' window sizes, each taken once `ready` holds; the window is
// 1000x720 afterwards.
void shootAtSizes(const char *name, int settleMs = 500, const std::function<void()> &ready = {})
{
    for (const QSize size : testsupport::kTourSizes) {
        navigator->resize(size);
        waitFor([&] { return navigator->size() == size; }, std::chrono::seconds(3));
        if (ready)
            ready();
        shoot(testsupport::tourName(name, size).constData(), settleMs);
    }
    navigator->resize(1000, 720);
    pumpEvents(std::chrono::milliseconds(200));
}

template <typename T>
T *top()
{
    return qobject_cast<T *>(navigator->topRoute());
}

void closeAll()
{
    while (navigator->routeCount() > 0)
        navigator->pop();
    pumpEvents(std::chrono::milliseconds(100));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: account_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    runner::AppDelegate::prepareEnvironment();  // as the host: the WeChat page needs it
    QApplication app(argc, argv);
    theme::installLook();  // the look the application installs at start
    out = QDir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();

    toolkit::RootNavigator window(&toolkit::rootNavigatorKey);
    navigator = &window;
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::kPageBackground));
    page->setPalette(palette);
    window.setHome(page);
    window.resize(1000, 720);
    window.setWindowTitle(QStringLiteral("Quorvel account tour"));
    window.show();
    // Active, as the window a player works in is: the keyboard's focus shows where it is.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "account_tour: the window did not become active\n");
    std::vector<QCoro::Task<bool>> keep;

    // --- login ---
    keep.push_back(showLoginDialog(page, QStringLiteral("登录后即可使用 AI 功能")));
    waitFor([] { return top<LoginDialog>() != nullptr; });
    LoginDialog *login = top<LoginDialog>();
    shoot("login_password");
    shootAtSizes("login_password");
    login->findChild<QTabBar *>("loginTabs")->setCurrentIndex(1);
    login->findChild<QLineEdit *>("loginAccount")->setText("13800000000");
    toolkit::startDetached(login->sendCode(), "tour");
    waitFor([&] { return login->countdown() > 0; });
    shoot("login_code");
    login->switchMode();
    login->findChild<QLineEdit *>("loginPassword")->setText("12345");
    toolkit::startDetached(login->submit(), "tour");
    waitFor([&] { return login->error().has_value(); });
    shoot("login_register_error");
    login->switchMode();
    toolkit::startDetached(login->startQrLogin(QStringLiteral("alipay")), "tour");
    waitFor([&] { return login->qrSession().has_value(); });
    shoot("login_qr_alipay");
    backend.authorizeQr(login->qrSession()->state, {}, QStringLiteral("expired"));
    login->findChild<QrPoller *>()->tick();
    waitFor([&] { return login->expired(); });
    shoot("login_qr_alipay_expired");
    login->exitQrView();
    toolkit::startDetached(login->startQrLogin(QStringLiteral("wechat")), "tour");
    waitFor([&] { return login->qrSession().has_value(); });
    waitForWechatPage();
    shoot("login_qr_wechat", 1500);
    shootAtSizes("login_qr_wechat", 1500, waitForWechatPage);
    // The authorisation page answering an error inside the frame: the page's own error, no raw answer.
    login->exitQrView();
    backend.script("GET", "/standin/qr/*", {{"status", 502}, {"json", QJsonObject{{"message", "bad gateway"}}}});
    toolkit::startDetached(login->startQrLogin(QStringLiteral("wechat")), "tour");
    waitFor([&] { return login->qrSession().has_value(); });
    waitForWechatPage();
    shoot("login_qr_wechat_http_error", 1500);
    closeAll();
    // Without a window manager the web page's own window keeps the keyboard after it closes; on a
    // desktop the window gets it back, as here.
    window.activateWindow();
    waitFor([&] { return window.isActiveWindow(); });

    // --- profile, signed in ---
    backend.addAccount("13800000000", "secret1",
                       {{"nickname", "小棋手"},
                        {"gender", "female"},
                        {"birthday", "2016-04-12"},
                        {"avatar", QString::fromUcs4(U"\U0001F43C")},
                        {"identities", QJsonArray{QJsonObject{{"provider", "wechat"}, {"extNickname", "小熊猫"}}}}});
    testsupport::runTask(AuthService::instance().login("13800000000", "secret1"));
    keep.push_back(showProfileDialog(page, [](QByteArray, QString) -> QCoro::Task<QString> { co_return QString(); }));
    waitFor([] { return top<ProfileDialog>() && top<ProfileDialog>()->identities().has_value(); });
    shoot("profile_wide");
    window.resize(620, 860);
    shoot("profile_narrow", 800);
    window.resize(1000, 720);
    pumpEvents(std::chrono::milliseconds(300));

    toolkit::startDetached(top<ProfileDialog>()->pickBirthday(), "tour");
    waitFor([] { return top<BirthdayPickerDialog>() != nullptr; });
    shoot("birthday_day");
    top<BirthdayPickerDialog>()->act([](BirthdayPickerModel &m) { m.showView(BirthdayPickerModel::View::year); });
    shoot("birthday_year");
    top<BirthdayPickerDialog>()->act([](BirthdayPickerModel &m) { m.pickYear(QDate::currentDate().year()); });
    shoot("birthday_month");
    closeAll();

    // --- the small dialogs ---
    keep.push_back(showBindAccountDialog(page));
    shoot("bind_account");
    closeAll();
    keep.push_back(showChangePasswordDialog(page));
    shoot("change_password");
    if (auto *dialog = top<ChangePasswordDialog>()) {
        dialog->findChild<QLineEdit *>("passwordOld")->setText("secret1");
        dialog->findChild<QLineEdit *>("passwordNew")->setText("secret22");
        dialog->findChild<QLineEdit *>("passwordRepeat")->setText("secret23");
        toolkit::startDetached(dialog->submit(), "tour");
        waitFor([&] {
            auto *line = dialog->findChild<QWidget *>("errorLine");
            return line && line->isVisible();
        });
    }
    shootAtSizes("change_password_error");
    closeAll();
    keep.push_back(showDeleteAccountDialog(page));
    shoot("delete_account");
    closeAll();
    return 0;
}
