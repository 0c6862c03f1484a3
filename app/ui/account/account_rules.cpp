/*
 * Pure checks and texts, with no state and no calls outside the namespace. Each check tests its
 * input in the order the user should mend it and answers the first problem only, so one error line
 * is enough. The bind texts build on bindLabel, which turns the three-way BindKind into words that
 * the title, the note and the bind checks reuse.
 */
#include "ui/account/account_rules.h"

namespace account_rules {

namespace {
// The two messages about length spell out the 6 themselves, so changing this number means editing
// both texts as well.
constexpr int kMinPassword = 6;
}

std::optional<QString> checkLogin(const LoginForm &form)
{
    // The trimmed copy serves only the test for emptiness; the form itself is left as typed.
    const QString account = form.account.trimmed();
    // Registration takes this branch whatever codeTab says, because it needs a code too. Only
    // registration goes on to the password checks below.
    if (form.registering || form.codeTab) {
        if (account.isEmpty() || form.code.trimmed().isEmpty())
            return QStringLiteral("请填写账号和验证码");
        if (!form.registering)
            return std::nullopt;
        // The length is checked before the repetition: a short password is the first thing to fix.
        if (form.password.size() < kMinPassword)
            return QStringLiteral("密码至少 6 位");
        if (form.password != form.confirm)
            return QStringLiteral("两次输入的密码不一致");
        return std::nullopt;
    }
    // Signing in by password asks only that a password is there. The minimum length is not
    // applied, and a password of blanks counts as filled in.
    if (account.isEmpty() || form.password.isEmpty())
        return QStringLiteral("请填写账号和密码");
    return std::nullopt;
}

std::optional<QString> checkCodeRequest(const QString &account)
{
    if (account.trimmed().isEmpty())
        return QStringLiteral("请输入手机号或邮箱");
    return std::nullopt;
}

QString loginCodeButtonText(bool sending, int countdown)
{
    // Sending wins over a countdown that is still running. A countdown of 0 or less gives the idle
    // text; 59 gives "59s 后重发".
    if (sending)
        return QStringLiteral("发送中…");
    if (countdown > 0)
        return QString::number(countdown) + QStringLiteral("s 后重发");
    return QStringLiteral("获取验证码");
}

QString bindCodeButtonText(bool sending, int countdown)
{
    if (sending)
        return QStringLiteral("发送中…");
    if (countdown > 0)
        return QString::number(countdown) + QStringLiteral(" s 后重发");
    return QStringLiteral("获取验证码");
}

QString bindLabel(BindKind isEmail)
{
    // This tests whether a kind was given, not which one: a phone number is a present false, so it
    // passes on to the next line.
    if (!isEmail)
        return QStringLiteral("手机号或邮箱");
    return *isEmail ? QStringLiteral("邮箱") : QStringLiteral("手机号");
}

QString bindTitle(BindKind isEmail)
{
    if (!isEmail)
        return QStringLiteral("绑定手机号 / 邮箱");
    // With false this reads "绑定手机号", with true "绑定邮箱".
    return QStringLiteral("绑定") + bindLabel(isEmail);
}

QString bindNote(BindKind isEmail)
{
    if (!isEmail)
        return QStringLiteral("建议绑定手机号或邮箱：孩子的棋谱都跟着账号走，换设备或更换微信也能找回来。");
    return QStringLiteral("绑定后可用") + bindLabel(isEmail) + QStringLiteral("验证码登录本账号，换设备也能找回。");
}

std::optional<QString> checkBindCodeRequest(BindKind isEmail, const QString &account)
{
    if (account.trimmed().isEmpty())
        return QStringLiteral("请输入") + bindLabel(isEmail);
    return std::nullopt;
}

std::optional<QString> checkBind(BindKind isEmail, const QString &account, const QString &code)
{
    if (account.trimmed().isEmpty() || code.trimmed().isEmpty())
        return QStringLiteral("请填写") + bindLabel(isEmail) + QStringLiteral("和验证码");
    return std::nullopt;
}

QString bindSuccessToast(bool merged, const std::optional<QString> &nickname)
{
    if (!merged)
        return QStringLiteral("绑定成功");
    // After a merge the nickname tells the user which account they ended up in; without one the
    // brackets are left out too.
    QString text = QStringLiteral("该账号已注册过，已合并到原账号");
    if (nickname)
        text += QStringLiteral("「") + *nickname + QStringLiteral("」");
    return text;
}

std::optional<QString> checkPasswordChange(bool hasPassword, const QString &oldPassword, const QString &newPassword,
                                           const QString &repeat)
{
    // An account without a password has no old one to give, so oldPassword is then ignored.
    if (hasPassword && oldPassword.isEmpty())
        return QStringLiteral("请输入原密码");
    if (newPassword.size() < kMinPassword)
        return QStringLiteral("新密码至少 6 位");
    if (repeat != newPassword)
        return QStringLiteral("两次输入的新密码不一致");
    return std::nullopt;
}

bool canConfirmDeletion(bool busy, const QString &confirmation)
{
    return !busy && confirmation.trimmed() == QStringLiteral("注销");
}

QString providerName(const QString &provider)
{
    // Keys are compared exactly, including case, and an unknown key comes back unchanged rather
    // than as an empty name.
    if (provider == QLatin1String("wechat"))
        return QStringLiteral("微信");
    if (provider == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    return provider;
}

}  // namespace account_rules
