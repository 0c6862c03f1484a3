// The game screen's account: the account button and its menu's entries, every "去登录", the
// account chain at start-up (sign-in restored, the record refreshed, the bind prompt for an
// account with neither phone nor e-mail).

#include "ui/game/game_page.h"

#include "services/account/auth_service.h"
#include "toolkit/tasks.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/account/profile_dialog.h"
#include "ui/cloud/login_prompt.h"
#include "ui/shell/header_bar.h"

#include <QTimer>

namespace {

// Refreshes the user record first, ignoring its failure, so that the dialog sees what is current.
QCoro::Task<> refreshedRecord()
{
    try {
        co_await AuthService::instance().refreshMe();
    } catch (...) {}
}

}  // namespace

void GamePage::wireAccount()
{
    // Each entry opens its dialog over the page and redraws the page after it, when still shown;
    // the password and deletion dialogs first refresh the user record (a failure is ignored).
    using Dialog = QCoro::Task<bool> (*)(QWidget *);
    auto open = [this](Dialog dialog, bool freshRecord, const char *what) {
        auto run = [](QPointer<GamePage> self, Dialog dialog, bool freshRecord) -> QCoro::Task<> {
            if (freshRecord) {
                co_await refreshedRecord();
                if (!self)
                    co_return;
            }
            co_await dialog(self);
            if (self)
                self->refresh();
        };
        toolkit::startDetached(run(this, dialog, freshRecord), what);
    };
    HeaderBar::Actions &a = header_->actions();
    a.signIn = [open] { open([](QWidget *at) { return showLoginDialog(at); }, false, "登录"); };
    a.openProfile = [open] { open([](QWidget *at) { return showProfileDialog(at); }, false, "个人资料"); };
    a.changePassword = [open] { open(&showChangePasswordDialog, true, "修改密码"); };
    a.deleteAccount = [open] { open(&showDeleteAccountDialog, true, "注销账号"); };
    // Every "去登录" of the cloud dialogs comes here.
    cloud_ui::setLoginPrompt([](QWidget *context, QString hint) { return showLoginDialog(context, std::move(hint)); });
}

void GamePage::openLogin(const QString &hint)
{
    auto run = [](QPointer<GamePage> self, QString text) -> QCoro::Task<> {
        const bool signedIn = co_await showLoginDialog(self, text);
        if (signedIn && self)
            self->refresh();
    };
    toolkit::startDetached(run(this, hint), "登录");
}

void GamePage::startAccountChain()
{
    // The record from the network follows the first frame; then the bind prompt when it is due.
    auto refreshAccount = [](QPointer<GamePage> self) -> QCoro::Task<> {
        co_await refreshedRecord();
        if (!self)
            co_return;
        self->refresh();
        const AuthService &auth = AuthService::instance();
        const bool signedIn = auth.token() && !auth.token()->isEmpty();
        const bool noPhone = !auth.phone() || auth.phone()->isEmpty();
        const bool noEmail = !auth.email() || auth.email()->isEmpty();
        if (!signedIn || !noPhone || !noEmail)
            co_return;
        // After the next frame: the screen is drawn before the prompt covers it.
        QTimer::singleShot(0, self, [self] {
            auto prompt = [](QPointer<GamePage> page) -> QCoro::Task<> {
                co_await showBindAccountDialog(page);
                if (page)
                    page->refresh();
            };
            toolkit::startDetached(prompt(self), "绑定提示");
        });
    };
    auto run = [](QPointer<GamePage> self, auto refreshAccount) -> QCoro::Task<> {
        co_await AuthService::instance().init();
        if (!self)
            co_return;
        // A restored sign-in brings its own unfinished game back through the user switch.
        if (!AuthService::instance().userId())
            self->restoreUnfinished();
        self->whenFramed([self, refreshAccount] {
            if (self)
                toolkit::startDetached(refreshAccount(self), "账号");
        });
    };
    toolkit::startDetached(run(this, refreshAccount), "账号");
}
