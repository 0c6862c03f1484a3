// The account dialogs driven offscreen against the stand-in backend: each dialog's success and
// failure texts, QR sign-in authorized from the test, and a deleted account signed out with its
// files gone.
#include "services/account/auth_service.h"
#include "services/config/app_paths.h"
#include "support/button_names.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/account/qr_poll_view.h"
#include "ui/account/qr_poller.h"
#include "ui/account/wechat_auth_webview.h"
#include "ui/kit/web_module.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::runTask;
using testsupport::StandinBackend;
using testsupport::waitFor;

namespace {

// Ends in a slash, so tests build a full path by appending the last part: kAuth + "login".
const QString kAuth = "/api/quorvel/c/auth/";
// The code the backend accepts once one has been asked for; the bind test sends "000000" to be
// refused.
const QString kCode = "246810";

// A dialog's answer, caught when its route closes.
struct Answer {
    // Empty until the dialog's task has finished, so a test can tell "not answered yet" from an
    // answer of false.
    std::optional<bool> value;
};

// Common ground for the dialog tests. A test opens a dialog through open(), works its widgets by
// object name, and then reads the outcome from three places: the kept answer, the backend's
// request log and the navigator's routes and overlay.
class AccountDialogs : public ::testing::Test {
protected:
    // The application is pointed at the backend before anything else, so the logout already goes
    // there. AuthService is one instance for the whole process, and the logout clears a sign-in
    // that an earlier test may have left.
    AccountDialogs()
    {
        backend.pointApplicationHere();
        runTask(AuthService::instance().logout());
        navigator.setHome(new QWidget);
        navigator.resize(1000, 720);
        navigator.show();
    }
    // Tests may end with a dialog open, also when an assertion returns early. The remaining routes
    // are popped and the events pumped while the backend still exists, and the logout leaves the
    // shared service signed out for the next test. routeCount() does not count the home widget, so
    // the loop ends with the home in place.
    ~AccountDialogs() override
    {
        while (navigator.routeCount() > 0)
            navigator.pop();
        testsupport::pumpEvents(std::chrono::milliseconds(20));
        runTask(AuthService::instance().logout());
    }

    // Null when the top route is of another class or there is none, so tests also use it to wait
    // until a certain dialog has come up.
    template <typename Dialog>
    Dialog *top() const
    {
        return qobject_cast<Dialog *>(navigator.topRoute());
    }

    // Starts a dialog's show-call and keeps its answer.
    std::shared_ptr<Answer> open(QCoro::Task<bool> shown)
    {
        auto answer = std::make_shared<Answer>();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are moved
        // into the coroutine's frame and live as long as it does, while captures would belong to
        // the lambda object, which is gone when open() returns and the dialog is still waiting.
        auto keep = [](QCoro::Task<bool> task, std::shared_ptr<Answer> into) -> QCoro::Task<> {
            into->value = co_await std::move(task);
        };
        // The wrapper task is kept for the rest of the test. The answer is shared between the
        // coroutine and the test, so it stays valid whichever of them lets go first.
        running.push_back(keep(std::move(shown), answer));
        // Gives the dialog a moment to appear, so that top() finds it as soon as open() returns.
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        return answer;
    }

    // The message of the first toast found on the overlay. Without one the result is a null
    // string, which compares equal to "", so a test can check that nothing was said.
    QString toast() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast")
                return entry->property("message").toString();
        return {};
    }

    // Signs in without a dialog and blocks until both calls are done, so the dialog opened next
    // starts from a signed-in account. The requests made here stand in the backend's log as well.
    void signIn(const QString &account, const QString &password)
    {
        runTask(AuthService::instance().login(account, password));
        runTask(AuthService::instance().refreshMe());
    }

    // Matches the whole path and keeps the log's order, so last() is the most recent request. The
    // result is a copy: requests made later do not show up in it.
    QList<testsupport::LoggedRequest> requestsTo(const QString &path) const
    {
        QList<testsupport::LoggedRequest> found;
        for (const auto &request : backend.log())
            if (request.path == path)
                found << request;
        return found;
    }

    // Replaces the field's whole text without key events, so it neither moves the focus nor
    // appends. A failed ASSERT inside this helper returns from the helper alone; the calling test
    // carries on.
    static void type(QWidget *dialog, const char *name, const QString &text)
    {
        auto *field = dialog->findChild<QLineEdit *>(name);
        ASSERT_NE(field, nullptr) << name;
        field->setText(text);
    }
    static void click(QWidget *dialog, const char *name)
    {
        auto *button = dialog->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        // QAbstractButton::click() silently does nothing on a disabled button, so without this
        // check the test would fail later, in a wait that runs out, and far from the cause.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    // Looks for a button first and for a label second. A hidden or absent label reads as an empty
    // string, so comparing the text of a label also proves that it is shown; a button's text is
    // returned even when it is hidden.
    static QString textOf(QWidget *dialog, const char *name)
    {
        if (auto *button = dialog->findChild<QPushButton *>(name))
            return button->text();
        auto *label = dialog->findChild<QLabel *>(name);
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }

    // A click on the dimmed barrier beside the top dialog.
    void clickBeside()
    {
        // The frame that takes the click is two levels above the dialog, and (4, 4) is in its top
        // left corner, clear of the dialog.
        QWidget *frame = navigator.topRoute()->parentWidget()->parentWidget();
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(4, 4));
    }

    // The order matters: the temporary home exists before the backend and the navigator are made,
    // and since members are destroyed in reverse, the kept tasks go first and the home last.
    testsupport::TempHome home;
    StandinBackend backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    std::vector<QCoro::Task<>> running;
};

TEST_F(AccountDialogs, PasswordSignInTrimsTheAccountAndWelcomes)
{
    // The leading blank belongs to the password. It makes "secret" a wrong password below and
    // would expose a dialog that trims what it sends.
    backend.addAccount("13800000000", " secret");
    auto answer = open(showLoginDialog(navigator.home(), QString("登录后即可使用 AI 功能")));
    auto *dialog = top<LoginDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textOf(dialog, "loginHint"), "登录后即可使用 AI 功能");

    // Nothing typed: the check's text, no request.
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("请填写账号和密码"));
    EXPECT_TRUE(requestsTo(kAuth + "login").isEmpty());

    // A wrong password: the backend's message, the dialog stays.
    type(dialog, "loginAccount", "  13800000000 ");
    type(dialog, "loginPassword", "secret");
    click(dialog, "loginSubmit");
    // The error from the empty form was there before this click, so a value alone would not prove
    // that the backend has answered; the dialog must be idle as well.
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value() && !dialog->busy(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("账号或密码错误"));
    EXPECT_EQ(textOf(dialog, "errorLine"), "账号或密码错误");

    // The password goes as typed, with its leading blank; the account trimmed.
    type(dialog, "loginPassword", " secret");
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    const auto logins = requestsTo(kAuth + "login");
    // Three clicks but two requests: the empty form was stopped by the dialog's own check, then
    // came "secret" and " secret".
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins.last().json().value("account").toString(), "13800000000");
    EXPECT_EQ(logins.last().json().value("password").toString(), " secret");
    EXPECT_TRUE(AuthService::instance().isLoggedIn());
    EXPECT_FALSE(requestsTo(kAuth + "me").isEmpty());
    EXPECT_EQ(toast(), "欢迎，" + AuthService::instance().nickname().value_or("?"));
    EXPECT_EQ(navigator.routeCount(), 0);  // a password sign-in never asks to bind
}

TEST_F(AccountDialogs, CodeSignInWithTheCountdownAcrossModes)
{
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    ASSERT_NE(dialog, nullptr);
    // Index 1 is the tab for signing in by code, where the code field takes the place of the
    // password field.
    dialog->findChild<QTabBar *>("loginTabs")->setCurrentIndex(1);
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("loginCode")->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->findChild<QLineEdit *>("loginPassword")->isVisibleTo(dialog));

    click(dialog, "loginSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("请输入手机号或邮箱"));
    EXPECT_EQ(dialog->countdown(), 0);

    // A failed request starts no countdown.
    backend.script("POST", kAuth + "send-code", {{"status", 429}, {"json", QJsonObject{{"message", "发送太频繁"}}}});
    type(dialog, "loginAccount", " kid@example.com ");
    click(dialog, "loginSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("发送太频繁"); }));
    EXPECT_EQ(dialog->countdown(), 0);

    // The scripted 429 answered one request and is used up, so this second click gets the
    // backend's ordinary answer.
    click(dialog, "loginSendCode");
    // 60 is the value the countdown starts from. The label is compared right after the wait,
    // before the first second has passed and "60s" turns into a lower number.
    ASSERT_TRUE(waitFor([&] { return dialog->countdown() == 60; }));
    EXPECT_EQ(toast(), "验证码已发送");
    EXPECT_EQ(textOf(dialog, "loginSendCode"), "60s 后重发");
    EXPECT_FALSE(dialog->findChild<QPushButton *>("loginSendCode")->isEnabled());
    EXPECT_FALSE(dialog->error().has_value());

    // Switching to registration keeps the account and the countdown, empties the code.
    type(dialog, "loginCode", "1");
    // The mode changes twice while the countdown runs: to registration, where the button must
    // still be held, and back, where the chosen tab must still be the one for codes.
    dialog->switchMode();
    EXPECT_EQ(dialog->mode(), LoginDialog::Mode::registering);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("loginAccount")->text(), " kid@example.com ");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("loginCode")->text(), "");
    EXPECT_FALSE(dialog->findChild<QPushButton *>("loginSendCode")->isEnabled());
    dialog->switchMode();
    EXPECT_EQ(dialog->findChild<QTabBar *>("loginTabs")->currentIndex(), 1);  // the tab is kept

    // The blanks around the code are dropped before sending: " 246810 " reaches the backend as
    // "246810".
    type(dialog, "loginCode", " " + kCode + " ");
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    EXPECT_EQ(requestsTo(kAuth + "login-code").last().json().value("code").toString(), kCode);
}

TEST_F(AccountDialogs, RegistrationChecksThenCreatesTheAccount)
{
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    dialog->switchMode();
    EXPECT_EQ(dialog->findChild<QLabel *>("loginTitle")->text(), "注册");
    EXPECT_EQ(textOf(dialog, "loginSubmit"), "注册");
    EXPECT_FALSE(dialog->findChild<QWidget *>("loginWechat")->isVisibleTo(dialog));
    type(dialog, "loginAccount", "13900000000");
    click(dialog, "loginSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->countdown() == 60; }));
    type(dialog, "loginCode", kCode);
    // Both rules are broken at once, five characters and a different repetition, which shows that
    // the length is checked first. With "123456" the length passes and the mismatch with "99999"
    // is reported; neither attempt sends a registration.
    type(dialog, "loginPassword", "12345");
    type(dialog, "loginConfirm", "99999");
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value() && !dialog->busy(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("密码至少 6 位"));
    type(dialog, "loginPassword", "123456");
    click(dialog, "loginSubmit");
    // Waits for this very text, because the length error of the previous attempt may still be set
    // when the wait begins.
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("两次输入的密码不一致"); }));
    EXPECT_TRUE(requestsTo(kAuth + "register").isEmpty());
    type(dialog, "loginConfirm", "123456");
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    EXPECT_EQ(AuthService::instance().phone(), std::optional<QString>("13900000000"));
}

TEST_F(AccountDialogs, QrSignInAuthorizedFromTheTestThenAsksToBind)
{
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    click(dialog, "loginAlipay");
    ASSERT_TRUE(waitFor([&] { return dialog->qrSession().has_value(); }));
    auto *view = dialog->findChild<QrPollView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), dialog->qrSession()->qrContent);
    EXPECT_EQ(textOf(dialog, "qrCaption"), "请用手机支付宝扫码授权\n授权后自动登录，未注册会自动创建账号");
    auto *poller = dialog->findChild<QrPoller *>();
    // tick() asks for the session's state at once, so the test does not depend on the poller's own
    // interval. polling() is true while such a request is under way, active() as long as the
    // poller goes on asking.
    poller->tick();
    ASSERT_TRUE(waitFor([&] { return !poller->polling(); }));
    EXPECT_TRUE(dialog->qrSession().has_value());  // pending: nothing changes

    // A new account without phone or e-mail: the dialog closes, welcomes, and asks to bind.
    backend.authorizeQr(dialog->qrSession()->state);
    poller->tick();
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    EXPECT_TRUE(AuthService::instance().isLoggedIn());
    // The nickname of the new account goes on after this beginning, so the start of the message is
    // all that is compared.
    EXPECT_TRUE(toast().startsWith("欢迎，扫码用户"));
    // The offer to bind is a dialog of its own that follows the answer of the first one, hence a
    // second wait.
    ASSERT_TRUE(waitFor([&] { return top<BindAccountDialog>() != nullptr; }));
    EXPECT_EQ(top<BindAccountDialog>()->findChild<QLabel *>("bindTitle")->text(), "绑定手机号 / 邮箱");
}

TEST_F(AccountDialogs, QrFailureAndExpiryAndLeaving)
{
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    auto *poller = dialog->findChild<QrPoller *>();

    // "failed" without a message: the form returns with the fallback text.
    click(dialog, "loginAlipay");
    ASSERT_TRUE(waitFor([&] { return dialog->qrSession().has_value(); }));
    const QString first = dialog->qrSession()->state;
    // The outer status 200 says the request itself went well; the sign-in's state is the "failed"
    // inside data. No message comes with it, which is what brings up the dialog's fallback text.
    backend.script("GET", kAuth + "qr/*",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"status", "failed"}}}}}});
    poller->tick();
    ASSERT_TRUE(waitFor([&] { return !dialog->qrSession().has_value(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("授权失败，请重试"));
    EXPECT_FALSE(poller->active());

    // The next QR sign-in makes a new session; "expired" stops polling and fades the code.
    click(dialog, "loginAlipay");
    ASSERT_TRUE(waitFor([&] { return dialog->qrSession().has_value(); }));
    EXPECT_NE(dialog->qrSession()->state, first);
    backend.authorizeQr(dialog->qrSession()->state, {}, "expired");
    poller->tick();
    // Dialog and view are waited for separately, since the view may learn of the expiry later. It
    // is looked up anew on each try, so the wait holds no pointer to a view that could be replaced
    // meanwhile.
    ASSERT_TRUE(waitFor([&] { return dialog->expired(); }));
    EXPECT_FALSE(poller->active());
    ASSERT_TRUE(waitFor([&] {
        return dialog->findChild<QrPollView *>() && dialog->findChild<QrPollView *>()->expired();
    }));

    // Refreshing drops the old session and creates a new one for the same provider.
    const QString expiredState = dialog->qrSession()->state;
    click(dialog->findChild<QrPollView *>(), "qrRefresh");
    // There may be no session for a moment while the new one is being made, so its presence is
    // tested before its state is read.
    ASSERT_TRUE(waitFor([&] { return dialog->qrSession() && dialog->qrSession()->state != expiredState; }));
    EXPECT_FALSE(dialog->expired());
    EXPECT_TRUE(poller->active());

    // Leaving the QR view: polling stops, the form is back, the error line keeps its text.
    click(dialog, "loginQrBack");
    EXPECT_FALSE(dialog->qrSession().has_value());
    EXPECT_FALSE(poller->active());
    // Going back leads to the form, not out of the dialog, so there is no answer yet.
    EXPECT_FALSE(answer->value.has_value());
}

// The web view tells the wrapper page's own failures only: an authorisation page that answers an
// HTTP error or cannot be reached inside the frame gets the page's error rule all the same, and
// the web view is never made to show the raw answer.
TEST_F(AccountDialogs, WechatPageThatAnswersAnErrorSaysSoInsteadOfShowingIt)
{
    // One row for each way the page can fail: an error with a JSON body, an error with a plain
    // body, and a connection closed without any answer.
    const struct {
        QJsonObject answer;
        QString error;  // a prefix where the text comes from the network layer
        bool exact;
    } cases[] = {
        {{{"status", 502}, {"json", QJsonObject{{"status", 502}, {"message", "bad gateway"}}}},
         "授权页加载失败：HTTP 502",
         true},
        {{{"status", 404}, {"body", "not here"}}, "授权页加载失败：HTTP 404", true},
        {{{"close", true}}, "授权页加载失败：", false},
    };
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // The previous row's fault was scripted with -1 and stays in force, so it has to be
        // removed before the next one is set.
        backend.clearScripts();
        backend.script("GET", "/standin/qr/*", c.answer, -1);  // a retried request meets the same fault
        click(dialog, "loginWechat");
        ASSERT_TRUE(waitFor([&] { return dialog->findChild<WechatAuthWebView *>() != nullptr; }));
        auto *page = dialog->findChild<WechatAuthWebView *>();
        // The longer limit leaves room for requests that are retried before the page gives up and
        // shows its error.
        ASSERT_TRUE(waitFor([&] { return !page->error().isEmpty(); }, std::chrono::seconds(10)));
        // A closed connection has no HTTP status, so its message must not mention one. The rest of
        // that text is the network layer's wording and is not compared.
        if (c.exact)
            EXPECT_EQ(page->error(), c.error);
        else
            EXPECT_TRUE(page->error().startsWith(c.error) && !page->error().contains("HTTP"))
                << page->error().toStdString();
        EXPECT_FALSE(page->loaded());
        EXPECT_EQ(textOf(page, "wechatCoverText"), page->error());
        EXPECT_TRUE(page->findChild<QPushButton *>("wechatOpenInBrowser")->isVisibleTo(page));
        EXPECT_EQ(page->findChild<QWidget *>("wechatWebView"), nullptr);
        // Leaving may delete the page or merely take it out of the dialog, and the guarded pointer
        // copes with both. The wait is needed because findChild() in the next round could
        // otherwise return this old page with its old error.
        const QPointer<WechatAuthWebView> left(page);
        click(dialog, "loginQrBack");
        ASSERT_TRUE(waitFor([&] { return !left || !dialog->isAncestorOf(left); }));
    }
    backend.clearScripts();
    EXPECT_FALSE(answer->value.has_value());
}

// Without the web module (a broken installation) the WeChat page says so in place of the page and
// offers the browser; the other ways to sign in are untouched.
TEST_F(AccountDialogs, WechatWithoutTheWebModuleSaysSoAndKeepsTheOtherTabs)
{
    QTemporaryDir nowhere;
    // The folder has just been created and is empty, so no module can be loaded from this path.
    web_module::setPath(nowhere.filePath("libWebView.so"));
    // The module's path is shared by the whole process. Restoring it in a destructor also covers
    // an ASSERT that leaves the test early; otherwise later tests would go without a web view.
    struct RestorePath {
        ~RestorePath() { web_module::setPath(web_module::defaultPath()); }
    } restore;
    backend.addAccount("13800000000", "secret1");
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();

    click(dialog, "loginWechat");
    ASSERT_TRUE(waitFor([&] { return dialog->findChild<WechatAuthWebView *>() != nullptr; }));
    auto *page = dialog->findChild<WechatAuthWebView *>();
    ASSERT_TRUE(waitFor([&] { return !page->error().isEmpty(); }));
    EXPECT_EQ(page->error(), "微信登录页无法显示：找不到网页组件");
    EXPECT_EQ(textOf(page, "wechatCoverText"), page->error());
    EXPECT_TRUE(page->findChild<QPushButton *>("wechatOpenInBrowser")->isVisibleTo(page));
    EXPECT_EQ(page->findChild<QWidget *>("wechatWebView"), nullptr);
    EXPECT_TRUE(dialog->qrSession().has_value());  // the sign-in still waits for a scan elsewhere

    // Back to the form: both tabs work, and a password sign-in goes through.
    click(dialog, "loginQrBack");
    // Index 0 is the password tab and index 1 the code tab; the password field must follow the
    // switch both ways before it is used to sign in.
    auto *tabs = dialog->findChild<QTabBar *>("loginTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisibleTo(dialog));
    auto *password = dialog->findChild<QLineEdit *>("loginPassword");
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(password->isVisibleTo(dialog));
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(password->isVisibleTo(dialog));
    type(dialog, "loginAccount", "13800000000");
    type(dialog, "loginPassword", "secret1");
    click(dialog, "loginSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    EXPECT_TRUE(AuthService::instance().isLoggedIn());
}

// Closing the dialog answers the caller at once with false but does not cancel the sign-in under
// way: the token still arrives and the profile is still fetched.
TEST_F(AccountDialogs, DismissedWhileSigningInAnswersFalseAndKeepsTheToken)
{
    backend.addAccount("13800000001", "secret1");
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    type(dialog, "loginAccount", "13800000001");
    type(dialog, "loginPassword", "secret1");
    click(dialog, "loginSubmit");
    // Follows the submit without a turn of the event loop in between, so the dialog closes before
    // the answer can be handled.
    clickBeside();
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, false);
    ASSERT_TRUE(waitFor([&] { return AuthService::instance().isLoggedIn(); }));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(kAuth + "me").isEmpty(); }));
    // Proving that no welcome appears takes some waiting; without it the check would pass merely
    // because it came too early.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(toast(), "");
}

TEST_F(AccountDialogs, BindAccountSendsTrimmedAndReportsAMerge)
{
    backend.addAccount("13800000002", "secret2");
    signIn("13800000002", "secret2");
    // This account exists in the backend and is not the one signed in. Binding its address is what
    // causes the merge reported at the end.
    backend.addAccount("old@example.com", "pw1234", {{"nickname", "老棋友"}});
    auto answer = open(showBindAccountDialog(navigator.home(), true));
    auto *dialog = top<BindAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("bindTitle")->text(), "绑定邮箱");
    click(dialog, "bindSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("请输入邮箱"));
    click(dialog, "bindConfirm");
    // The error from the send button is already set, so the wait compares the text instead of
    // asking whether there is one.
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("请填写邮箱和验证码"); }));

    type(dialog, "bindAccount", "  old@example.com ");
    click(dialog, "bindSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->countdown() == 60; }));
    EXPECT_EQ(textOf(dialog, "bindSendCode"), "60 s 后重发");
    type(dialog, "bindCode", "000000");
    click(dialog, "bindConfirm");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value() && !dialog->binding(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("验证码错误或已过期"));

    // The dialog's countdown is still running after its own request, so the test asks for another
    // code through the service.
    runTask(AuthService::instance().sendCode("old@example.com"));
    type(dialog, "bindCode", kCode);
    click(dialog, "bindConfirm");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    // The refused "000000" was a request to the same path, so last() picks the one that succeeded.
    // It carries the address without the blanks typed around it.
    EXPECT_EQ(requestsTo(kAuth + "bind-account").last().json().value("account").toString(), "old@example.com");
    EXPECT_EQ(AuthService::instance().email(), std::optional<QString>("old@example.com"));
    EXPECT_TRUE(toast().startsWith("该账号已注册过，已合并到原账号「"));
}

TEST_F(AccountDialogs, ClosingTheBindDialogStopsItsCountdown)
{
    backend.addAccount("13800000003", "secret3");
    signIn("13800000003", "secret3");
    auto answer = open(showBindAccountDialog(navigator.home(), false));
    // Turns null by itself when the dialog is destroyed, which is how the test sees the deletion.
    QPointer<BindAccountDialog> dialog = top<BindAccountDialog>();
    EXPECT_EQ(dialog->findChild<QLabel *>("bindTitle")->text(), "绑定手机号");
    type(dialog, "bindAccount", "13900000009");
    click(dialog, "bindSendCode");
    ASSERT_TRUE(waitFor([&] { return dialog->countdown() == 60; }));
    click(dialog, "bindClose");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, false);
    // Deletions asked for with deleteLater() wait for the event loop; this carries them out now,
    // so that the next line is certain to see the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // A new dialog starts at zero, so the countdown belongs to one dialog and is not carried over
    // to the next.
    auto again = open(showBindAccountDialog(navigator.home(), false));
    EXPECT_EQ(top<BindAccountDialog>()->countdown(), 0);
}

TEST_F(AccountDialogs, SettingAFirstPasswordSendsNoOldOne)
{
    // A code sign-in creates an account without a password.
    runTask(AuthService::instance().sendCode("13800000004"));
    runTask(AuthService::instance().loginByCode("13800000004", kCode));
    runTask(AuthService::instance().refreshMe());
    auto answer = open(showChangePasswordDialog(navigator.home()));
    auto *dialog = top<ChangePasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("passwordTitle")->text(), "设置密码");
    // An account without a password gets no field for an old one at all, rather than a hidden one.
    EXPECT_EQ(dialog->findChild<QLineEdit *>("passwordOld"), nullptr);
    // Too short and not repeated correctly: the length is reported, so it is checked before the
    // repetition.
    type(dialog, "passwordNew", "12345");
    type(dialog, "passwordRepeat", "x");
    click(dialog, "passwordSubmit");
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("新密码至少 6 位"); }));
    // Six characters with the blank and five without it: accepted because the length is counted on
    // the text as typed, and sent the same way.
    type(dialog, "passwordNew", " 12345");
    type(dialog, "passwordRepeat", " 12345");
    click(dialog, "passwordSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    const QJsonObject sent = requestsTo(kAuth + "change-password").last().json();
    // Compares the whole object, so an additional key, such as an empty old password, would fail
    // the test.
    EXPECT_EQ(sent, (QJsonObject{{"newPassword", " 12345"}}));
    EXPECT_TRUE(AuthService::instance().hasPassword());
    EXPECT_EQ(toast(), "密码已更新");
}

TEST_F(AccountDialogs, ChangingThePasswordNeedsTheOldOne)
{
    backend.addAccount("13800000005", "secret5");
    signIn("13800000005", "secret5");
    auto answer = open(showChangePasswordDialog(navigator.home()));
    auto *dialog = top<ChangePasswordDialog>();
    EXPECT_EQ(dialog->findChild<QLabel *>("passwordTitle")->text(), "修改密码");
    type(dialog, "passwordNew", "abcdef");
    type(dialog, "passwordRepeat", "abcdef");
    // Lets the layout settle first, because the height taken below is the measure for the later
    // growth.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    auto *title = dialog->findChild<QLabel *>("passwordTitle");
    // Two conditions, because a title scrolled out of view can still have coordinates within the
    // dialog: its rectangle must lie inside, and its visible part must be as high as the label
    // itself.
    const auto titleSeen = [&] {
        // The title is in view: inside the dialog and not scrolled above its top.
        const QRect where(title->mapTo(dialog, QPoint(0, 0)), title->size());
        return dialog->rect().contains(where) && title->visibleRegion().boundingRect().height() == title->height();
    };
    ASSERT_TRUE(titleSeen());
    const int heightBefore = dialog->height();
    click(dialog, "passwordSubmit");
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("请输入原密码"); }));
    // The dialog grows for its error line; nothing slides out of view.
    EXPECT_TRUE(waitFor([&] { return dialog->height() > heightBefore; }, std::chrono::seconds(2)));
    EXPECT_TRUE(titleSeen());
    type(dialog, "passwordOld", "wrong!");
    click(dialog, "passwordSubmit");
    ASSERT_TRUE(waitFor([&] { return dialog->error() == std::optional<QString>("原密码错误"); }));
    // The dialog must be idle again after the refusal, or the second attempt below could not be
    // submitted.
    EXPECT_FALSE(dialog->busy());
    type(dialog, "passwordOld", "secret5");
    click(dialog, "passwordSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
}

// Every account dialog is worked from the keyboard: it opens with the focus in its first field,
// Escape closes it as its cancel does (the deletion too, which a click beside it never closes),
// and Enter in any field, the first one here, submits it.
TEST_F(AccountDialogs, EachDialogOpensInItsFirstFieldCancelsOnEscapeAndSubmitsOnEnter)
{
    backend.addAccount("13800000007", "secret7");
    // The rows share one account and depend on their order. The first signs in, which the others
    // need; the third changes the password from "secret7" to "secret8"; the last deletes the
    // account with "secret8" and therefore has to come last.
    const struct {
        const char *what;
        // A function and not a task, because each row opens its dialog twice: once to cancel it
        // and once to submit it.
        std::function<QCoro::Task<bool>()> show;
        const char *firstField;
        std::function<void(QWidget *)> fillTheRest;
        QString submitted;  // the request Enter sends
    } rows[] = {
        {"验证码登录", [&] { return showLoginDialog(navigator.home()); }, "loginAccount",
         [&](QWidget *dialog) {
             // The code is requested through the service, so the dialog's send button and
             // countdown play no part here.
             runTask(AuthService::instance().sendCode("13800000007"));
             dialog->findChild<QTabBar *>("loginTabs")->setCurrentIndex(1);
             type(dialog, "loginAccount", "13800000007");
             type(dialog, "loginCode", kCode);
         },
         kAuth + "login-code"},
        {"绑定手机号", [&] { return showBindAccountDialog(navigator.home(), false); }, "bindAccount",
         [&](QWidget *dialog) {
             runTask(AuthService::instance().sendCode("13900000007"));
             type(dialog, "bindAccount", "13900000007");
             type(dialog, "bindCode", kCode);
         },
         kAuth + "bind-account"},
        {"修改密码", [&] { return showChangePasswordDialog(navigator.home()); }, "passwordOld",
         [&](QWidget *dialog) {
             type(dialog, "passwordOld", "secret7");
             type(dialog, "passwordNew", "secret8");
             type(dialog, "passwordRepeat", "secret8");
         },
         kAuth + "change-password"},
        {"注销账号", [&] { return showDeleteAccountDialog(navigator.home()); }, "deletePassword",
         [&](QWidget *dialog) {
             type(dialog, "deletePassword", "secret8");
             type(dialog, "deleteConfirmation", "注销");
         },
         kAuth + "delete-account"},
    };
    navigator.activateWindow();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto dismissed = open(row.show());
        QWidget *dialog = navigator.topRoute();
        ASSERT_NE(dialog, nullptr);
        auto *first = dialog->findChild<QLineEdit *>(row.firstField);
        // This is the focus within the navigator's window, which is known even when the window is
        // not the active one.
        EXPECT_EQ(navigator.focusWidget(), first);
        EXPECT_EQ(testsupport::unnamedButtons(dialog), QStringList());
        QTest::keyClick(first, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return dismissed->value.has_value(); }));
        EXPECT_EQ(dismissed->value, false);
        EXPECT_EQ(navigator.routeCount(), 0);

        auto submitted = open(row.show());
        // The dialog closed by Escape is done with, so the pointer is set to the new one before
        // the fields are filled.
        dialog = navigator.topRoute();
        row.fillTheRest(dialog);
        QTest::keyClick(dialog->findChild<QLineEdit *>(row.firstField), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return submitted->value.has_value(); }));
        EXPECT_EQ(submitted->value, true);
        // Exactly one: the dismissed dialog sent nothing, and Enter did not submit twice, as it
        // could if both the field and a default button reacted to it.
        EXPECT_EQ(requestsTo(row.submitted).size(), 1);
    }
}

TEST_F(AccountDialogs, DeletingTheAccountSignsOutAndRemovesItsFiles)
{
    backend.addAccount("13800000006", "secret6");
    signIn("13800000006", "secret6");
    const QString tokenFile = runTask(AppPaths::file("token"));
    const QString uidFile = runTask(AppPaths::file("auth_uid"));
    // The files must exist while signed in, or their absence at the end would prove nothing.
    ASSERT_TRUE(QFile::exists(tokenFile));
    ASSERT_TRUE(QFile::exists(uidFile));

    auto answer = open(showDeleteAccountDialog(navigator.home()));
    auto *dialog = top<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *submit = dialog->findChild<QPushButton *>("deleteSubmit");
    EXPECT_FALSE(submit->isEnabled());
    // Blanks around the word are ignored but one inside it is not: "注 销" keeps the button
    // disabled, " 注销 " enables it.
    type(dialog, "deleteConfirmation", "注 销");
    EXPECT_FALSE(submit->isEnabled());
    type(dialog, "deleteConfirmation", " 注销 ");
    EXPECT_TRUE(submit->isEnabled());

    // A click beside it does nothing.
    clickBeside();
    // The click that dismisses the login dialog with false leaves this one on top.
    EXPECT_EQ(navigator.topRoute(), dialog);

    // A wrong password: the backend's message, still signed in.
    type(dialog, "deletePassword", "nope");
    click(dialog, "deleteSubmit");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value() && !dialog->busy(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("密码错误"));
    EXPECT_TRUE(AuthService::instance().isLoggedIn());

    type(dialog, "deletePassword", "secret6");
    click(dialog, "deleteSubmit");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    // The answer comes after the sign-out, so the service, the two files and the toast can be
    // checked without further waiting.
    EXPECT_EQ(answer->value, true);
    EXPECT_FALSE(AuthService::instance().isLoggedIn());
    EXPECT_FALSE(QFile::exists(tokenFile));
    EXPECT_FALSE(QFile::exists(uidFile));
    EXPECT_EQ(toast(), "账号已注销");
    // The test added a single account, so an empty list means that the backend has deleted it too.
    EXPECT_EQ(backend.state().value("accounts").toArray().size(), 0);
}

}  // namespace

// Sign-in by keyboard: a click on the code tab leaves the typing in the page's first field (the
// password that had it is gone), and once the code is asked for its field takes the focus.
TEST_F(AccountDialogs, TheCodeTabAndTheCodeRequestLeaveTheFocusWhereTheNextKeyGoes)
{
    navigator.activateWindow();
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // focus checks below need this first.
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }));
    auto answer = open(showLoginDialog(navigator.home()));
    auto *dialog = top<LoginDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *account = dialog->findChild<QLineEdit *>("loginAccount");
    auto *password = dialog->findChild<QLineEdit *>("loginPassword");
    // The focus starts in the field that the switch of tabs is about to hide, the case in which it
    // could get lost.
    password->setFocus(Qt::TabFocusReason);
    auto *tabs = dialog->findChild<QTabBar *>("loginTabs");
    // A real mouse click instead of setCurrentIndex(), because the focus is expected to depend on
    // how the tab was chosen.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), account);
    // The keys go to whatever holds the focus, so the number ends up in the account field when the
    // focus is right.
    QTest::keyClicks(QApplication::focusWidget(), "13800000009");
    EXPECT_EQ(account->text(), "13800000009");

    // The arrow keys on the focused tabs keep the focus on them.
    tabs->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
    // Back to the code tab, since the left arrow led to the password tab and the send button is
    // needed next.
    QTest::keyClick(tabs, Qt::Key_Right);

    auto *send = dialog->findChild<QPushButton *>("loginSendCode");
    send->setFocus(Qt::TabFocusReason);
    QTest::keyClick(send, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return dialog->countdown() == 60; }));
    // The button that was pressed is disabled by the countdown and cannot keep the focus, so the
    // code field has to take it.
    EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QLineEdit *>("loginCode"));
}
