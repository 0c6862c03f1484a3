// The account endpoints under "/api/quorvel/c/auth/". Wrong credentials answer 400 with a
// message (a 401 would sign the user out); a missing or unknown token answers 401.
#include "standin_server.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

namespace standin {

namespace {

const QString kAuth = QStringLiteral("/api/quorvel/c/auth/");

// Shared answer of the handlers that need a signed-in user, given when server.caller finds no
// account for the request.
Reply expired()
{
    return Reply::fail(401, QStringLiteral("登录已过期，请重新登录"));
}

// A missing key or a value that isn't a string reads as an empty string, so handlers test
// isEmpty() for both cases at once.
QString text(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString();
}

// Checks a code and spends it in one step. A wrong code leaves the stored one in place, so the
// user can try again; a right one works once.
bool takeCode(Server &server, const QString &account, const QString &code)
{
    // The empty checks matter: value() gives an empty string for an account that was sent no code,
    // and an empty code in the request would otherwise match it.
    if (account.isEmpty() || code.isEmpty() || server.codes.value(account) != code)
        return false;
    server.codes.remove(account);
    return true;
}

// Adds an account without checking for a duplicate name; callers look the name up first. An empty
// password means the account has none. A name with "@" is also stored as the email, any other as
// the phone. The returned reference is into server.accounts, so use it before the list changes
// again.
Account &createAccount(Server &server, const QString &name, const QString &password)
{
    Account account;
    account.userId = server.nextUserId++;
    account.account = name;
    account.password = password;
    account.nickname = QStringLiteral("棋友") + QString::number(account.userId);
    (name.contains(QLatin1Char('@')) ? account.email : account.phone) = name;
    server.accounts.append(account);
    return server.accounts.last();
}

// What the client may see of an account: the password is reduced to whether there is one, and an
// unset phone or email is left out instead of sent empty.
QJsonObject profileOf(const Account &account)
{
    QJsonObject me{{QStringLiteral("userId"), account.userId},
                   {QStringLiteral("nickname"), account.nickname},
                   {QStringLiteral("avatar"), account.avatar},
                   {QStringLiteral("gender"), account.gender},
                   {QStringLiteral("birthday"), account.birthday},
                   {QStringLiteral("hasPassword"), !account.password.isEmpty()}};
    if (!account.phone.isEmpty())
        me.insert(QStringLiteral("phone"), account.phone);
    if (!account.email.isEmpty())
        me.insert(QStringLiteral("email"), account.email);
    return me;
}

// Opens a session for either use of a QR code. Sign-in passes forBinding false and user 0, as
// nobody is known yet; binding passes the signed-in user's id.
Reply newQr(Server &server, const QString &provider, bool forBinding, qint64 userId)
{
    if (provider != QLatin1String("wechat") && provider != QLatin1String("alipay"))
        return Reply::fail(400, QStringLiteral("不支持的登录方式"));
    const QString state = server.serial(QStringLiteral("qr")) + QLatin1Char('-')
                          + QString::number(QRandomGenerator::global()->generate(), 16);
    QrSession session;
    session.provider = provider;
    session.forBinding = forBinding;
    session.userId = userId;
    server.qrSessions.insert(state, session);
    // With a positive delay the session is authorised without anyone scanning. The server is the
    // timer's context object, so the call is dropped if the server is destroyed first, and state
    // is captured by value because it outlives this function.
    if (server.autoAuthorizeQrMs > 0)
        QTimer::singleShot(server.autoAuthorizeQrMs, &server,
                           [&server, state] { server.authorizeQr(state, QStringLiteral("authorized"), QString()); });
    return Reply::ok(QJsonObject{{QStringLiteral("state"), state},
                                 {QStringLiteral("qrContent"), server.baseUrl + QStringLiteral("/standin/qr/") + state},
                                 {QStringLiteral("expiresIn"), 300}});
}

}  // namespace

// The handlers keep a reference to the server, so it must outlive its routes. Each looks its
// account up anew per request instead of holding on to a pointer.
void registerAccountEndpoints(Server &server)
{
    server.route("POST", kAuth + "send-code", [&server](const Incoming &request) {
        const QString account = text(request.json(), "account");
        if (account.isEmpty())
            return Reply::fail(400, QStringLiteral("请输入手机号或邮箱"));
        // Asking again replaces the account's earlier entry, and makes a spent code usable once
        // more.
        server.codes.insert(account, QString::fromLatin1(Server::kCode));
        // Qt::endl flushes, so whoever reads the program's output sees the line at once.
        QTextStream(stdout) << "验证码 " << Server::kCode << " 已发给 " << account << Qt::endl;
        return Reply::ok();
    });

    server.route("POST", kAuth + "login", [&server](const Incoming &request) {
        const QJsonObject body = request.json();
        Account *account = server.accountByName(text(body, "account"));
        // An account made by login-code has no password; without the isEmpty() test, an empty
        // password would sign in to it. An unknown account and a wrong password get the same
        // answer.
        if (!account || account->password.isEmpty() || account->password != text(body, "password"))
            return Reply::fail(400, QStringLiteral("账号或密码错误"));
        return Reply::ok(server.signInData(*account));
    });

    server.route("POST", kAuth + "login-code", [&server](const Incoming &request) {
        const QJsonObject body = request.json();
        const QString name = text(body, "account");
        if (!takeCode(server, name, text(body, "code")))
            return Reply::fail(400, QStringLiteral("验证码错误或已过期"));
        Account *account = server.accountByName(name);
        // A correct code for an unknown name signs up on the spot, without a password;
        // change-password can set the first one later.
        return Reply::ok(server.signInData(account ? *account : createAccount(server, name, QString())));
    });

    server.route("POST", kAuth + "register", [&server](const Incoming &request) {
        const QJsonObject body = request.json();
        const QString name = text(body, "account");
        // Comes before takeCode, so a user who is told to sign in instead still has the code for
        // login-code.
        if (server.accountByName(name))
            return Reply::fail(400, QStringLiteral("该账号已注册，请直接登录"));
        if (!takeCode(server, name, text(body, "code")))
            return Reply::fail(400, QStringLiteral("验证码错误或已过期"));
        if (text(body, "password").size() < 6)
            return Reply::fail(400, QStringLiteral("密码至少 6 位"));
        return Reply::ok(server.signInData(createAccount(server, name, text(body, "password"))));
    });

    server.route("POST", kAuth + "qr", [&server](const Incoming &request) {
        return newQr(server, text(request.json(), "provider"), false, 0);
    });

    // What stands in for WeChat's authorisation page at a session's qrContent: a small page
    // naming its session (the embedded sign-in page loads it; tests script faults on it).
    server.route("GET", QStringLiteral("/standin/qr/*"), [&server](const Incoming &request) {
        const QString state = request.rest(QStringLiteral("/standin/qr/"));
        if (!server.qrSessions.contains(state))
            return Reply::fail(404, QStringLiteral("二维码已过期，请刷新"));
        Reply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                                   "<body style=\"font:14px sans-serif;text-align:center\">"
                                   "<p>微信扫码登录（替身页）</p><p>%1</p></body></html>\n")
                        .arg(state.toHtmlEscaped())
                        .toUtf8();
        return page;
    });

    // The poll for a session's progress. An unknown state is a successful reply with status
    // "expired", not an error, and so is a poll after the sign-in has been collected.
    server.route("GET", kAuth + "qr/*", [&server](const Incoming &request) {
        const QString state = request.rest(kAuth + "qr/");
        if (!server.qrSessions.contains(state))
            return Reply::ok(QJsonObject{{QStringLiteral("status"), QStringLiteral("expired")},
                                         {QStringLiteral("message"), QStringLiteral("二维码已过期，请刷新")}});
        // A copy, so it stays valid when the session is removed below.
        const QrSession session = server.qrSessions.value(state);
        QJsonObject data{{QStringLiteral("status"), session.status}};
        // Only a sign-in session hands out sign-in data, merged beside "status" in the same
        // object. A binding session stays in place and keeps reporting its status to later polls.
        if (session.status == QLatin1String("authorized") && !session.forBinding) {
            if (Account *account = server.accountById(session.userId)) {
                const QJsonObject signIn = server.signInData(*account);
                for (auto it = signIn.begin(); it != signIn.end(); ++it)
                    data.insert(it.key(), it.value());
            }
            server.qrSessions.remove(state);  // one sign-in per code
        }
        return Reply::ok(data);
    });

    server.route("GET", kAuth + "me", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        return account ? Reply::ok(profileOf(*account)) : expired();
    });

    server.route("POST", kAuth + "profile", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        const QJsonObject body = request.json();
        // An empty nickname keeps the old one, while an avatar sent as an empty string clears it:
        // there only the key's presence counts.
        if (!text(body, "nickname").isEmpty())
            account->nickname = text(body, "nickname");
        if (body.contains(QStringLiteral("avatar")))
            account->avatar = text(body, "avatar");
        // Gender and birthday are overwritten each time, so a request that leaves one out clears
        // it.
        account->gender = text(body, "gender");
        account->birthday = text(body, "birthday");
        return Reply::ok();
    });

    // Gives the caller a phone or email, taking over the account that already has it. If user 3
    // binds a name of user 5, 5's identities are appended to 3's, 5 is removed and the reply says
    // merged. Nothing else of 5 is carried over.
    server.route("POST", kAuth + "bind-account", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        const QJsonObject body = request.json();
        const QString name = text(body, "account");
        if (!takeCode(server, name, text(body, "code")))
            return Reply::fail(400, QStringLiteral("验证码错误或已过期"));
        // Kept by value, to find the caller again once the list has changed. Binding a name the
        // caller already has is no merge, as the ids are equal.
        const qint64 id = account->userId;
        bool merged = false;
        if (Account *other = server.accountByName(name); other && other->userId != id) {
            // The other account's identities move over and it goes away.
            const QList<QJsonObject> identities = other->identities;
            // Copied for the predicate, since other points into the list that removeIf rearranges.
            const qint64 otherId = other->userId;
            server.accounts.removeIf([otherId](const Account &a) { return a.userId == otherId; });
            // The removal can shift the caller's own entry, so the old pointer must not be used
            // past this point.
            account = server.accountById(id);
            account->identities += identities;
            merged = true;
        }
        (name.contains(QLatin1Char('@')) ? account->email : account->phone) = name;
        QJsonObject data{{QStringLiteral("merged"), merged}};
        if (!account->phone.isEmpty())
            data.insert(QStringLiteral("phone"), account->phone);
        if (!account->email.isEmpty())
            data.insert(QStringLiteral("email"), account->email);
        return Reply::ok(data);
    });

    server.route("POST", kAuth + "change-password", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        const QJsonObject body = request.json();
        // An account without a password sets its first one here without giving an old one.
        if (!account->password.isEmpty() && text(body, "oldPassword") != account->password)
            return Reply::fail(400, QStringLiteral("原密码错误"));
        if (text(body, "newPassword").size() < 6)
            return Reply::fail(400, QStringLiteral("密码至少 6 位"));
        account->password = text(body, "newPassword");
        return Reply::ok();
    });

    server.route("POST", kAuth + "delete-account", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        if (!account->password.isEmpty() && text(request.json(), "password") != account->password)
            return Reply::fail(400, QStringLiteral("密码错误"));
        const qint64 id = account->userId;
        server.accounts.removeIf([id](const Account &a) { return a.userId == id; });
        // Tokens map to user ids, so those of the deleted user go too. erase() returns the next
        // entry, which is why the loop header has no increment.
        for (auto it = server.tokens.begin(); it != server.tokens.end();)
            it = it.value() == id ? server.tokens.erase(it) : std::next(it);
        return Reply::ok();
    });

    server.route("GET", kAuth + "identities", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        QJsonArray list;
        for (const QJsonObject &identity : account->identities)
            list.append(identity);
        return Reply::ok(list);
    });

    server.route("DELETE", kAuth + "identities/*", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        const QString provider = request.rest(kAuth + "identities/");
        // Removes every identity of that provider; having none is also a success.
        account->identities.removeIf([&provider](const QJsonObject &identity) {
            return identity.value(QStringLiteral("provider")).toString() == provider;
        });
        return Reply::ok();
    });

    server.route("POST", kAuth + "identities/qr", [&server](const Incoming &request) {
        Account *account = server.caller(request);
        if (!account)
            return expired();
        return newQr(server, text(request.json(), "provider"), true, account->userId);
    });
}

}  // namespace standin
