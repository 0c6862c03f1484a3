#pragma once
// The account dialogs' input checks and the texts that depend on their state: pure functions, so
// that every rule is one table test. A check answers the text for the red error line, or none
// when the input may go to the backend.

#include <QString>

#include <optional>

namespace account_rules {

// The login dialog's form at the moment of a submission.
struct LoginForm {
    bool registering = false;  // registration mode; else sign-in
    bool codeTab = false;      // sign-in by verification code; else by password
    QString account;           // as typed
    QString code;
    QString password;
    QString confirm;
};

// Account and code are trimmed; passwords are taken as typed.
std::optional<QString> checkLogin(const LoginForm &form);

// Requesting a code with an empty (or blank) account: "请输入手机号或邮箱".
std::optional<QString> checkCodeRequest(const QString &account);

// The code button of the login dialog: "发送中…", "<n>s 后重发" or "获取验证码".
QString loginCodeButtonText(bool sending, int countdown);
// The same button of the bind dialog, with a blank before "s": "<n> s 后重发".
QString bindCodeButtonText(bool sending, int countdown);

// What the bind dialog binds: null = either, false = a phone number, true = an e-mail address.
using BindKind = std::optional<bool>;
QString bindLabel(BindKind isEmail);
QString bindTitle(BindKind isEmail);
QString bindNote(BindKind isEmail);
std::optional<QString> checkBindCodeRequest(BindKind isEmail, const QString &account);
std::optional<QString> checkBind(BindKind isEmail, const QString &account, const QString &code);
// The toast after a successful bind; `nickname` is the account's after the merge's refresh.
QString bindSuccessToast(bool merged, const std::optional<QString> &nickname);

// Setting or changing the password: old, new and repeated as typed.
std::optional<QString> checkPasswordChange(bool hasPassword, const QString &oldPassword, const QString &newPassword,
                                           const QString &repeat);

// Deleting the account needs the word "注销" (blanks around it allowed) and no running request.
bool canConfirmDeletion(bool busy, const QString &confirmation);

// "微信", "支付宝", or the provider key itself.
QString providerName(const QString &provider);

}  // namespace account_rules
