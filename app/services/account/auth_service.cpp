/*
 * Sends the account requests to the backend and keeps the resulting session both in memory and in
 * two files, token and auth_uid. A request passes through request(), and parseEnvelope() reduces
 * its answer to the data or an AuthException. The sign-in routes hand that data to signIn(), which
 * checks it, stores token and user id, and notifies. init() restores the session from the files,
 * and logout() clears both copies. Exceptions from reading or writing the files are logged, not
 * raised, so the in-memory session decides what holds while the process runs.
 */
#include "services/account/auth_service.h"

#include "services/backend/backend_request.h"
#include "services/backend/json_text.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/device/device_service.h"
#include "toolkit/process_reset.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Callers append a relative path without a leading slash: "qr/" plus a state S gives
// /api/quorvel/c/auth/qr/S.
const QString kAuthPath = QStringLiteral("/api/quorvel/c/auth/");

// Connect as the account requests always have; a server that accepts and then stays silent
// ends the call too, and so does one that trickles its answer, instead of leaving a dialog waiting
// for ever.
backend::Limits accountLimits()
{
    using namespace std::chrono_literals;
    // In order: connect, response head, silence between pieces, whole exchange. A server sending
    // one byte every 20 s keeps restarting the 30 s silence limit and is cut off by the 120 s one.
    return backend::Limits{15s, 30s, 30s, 120s};
}

void printFailure(const char *what, const std::exception &error)
{
    qWarning().noquote() << QString::fromUtf8(what) + QString::fromUtf8(error.what());
}

AuthException malformedReply()
{
    return AuthException(QStringLiteral("服务器的回应格式不正确"));
}

// A text field of a reply: none when absent or null, AuthException when of another type.
std::optional<QString> optionalText(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (jsonIsNone(value))
        return std::nullopt;
    if (!value.isString())
        throw malformedReply();
    // An empty text comes back as a present value, distinct from none: refreshMe() lets ""
    // overwrite a field, while an absent nickname leaves the old one.
    return value.toString();
}

}  // namespace

namespace {
AuthService *made = nullptr;  // by instance(); never destroyed
[[maybe_unused]] const bool authResets = toolkit::onProcessResetOnceMade("AuthService", made);
}  // namespace

AuthService &AuthService::instance()
{
    // The initialiser of a function-local static runs once, even when first calls race, and sets
    // `made` in the same step.
    static AuthService *service = made = new AuthService;
    return *service;
}

QJsonValue AuthService::parseEnvelope(int httpStatus, const QString &body)
{
    // A body that is not a JSON object counts as an empty envelope rather than a separate error:
    // an HTML page sent with status 502 finds no message below and ends as "请求失败（502）".
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    const QJsonObject envelope = doc.isObject() ? doc.object() : QJsonObject();

    const QJsonValue status = envelope.value(QLatin1String("status"));
    const QJsonValue code = envelope.value(QLatin1String("code"));
    // Both layers must agree: HTTP 200, and in the envelope either a numeric status of 200 or the
    // text code "20000". A numeric code 20000 does not count, nor does a good envelope under HTTP
    // 500.
    const bool ok = httpStatus == 200
                    && ((status.isDouble() && status.toDouble() == 200)
                        || (code.isString() && code.toString() == QLatin1String("20000")));
    if (ok)
        return envelope.value(QLatin1String("data"));

    // The envelope's own message wins, and data.message is looked at when that one is none. An
    // empty message goes straight to the status text, without trying data.message.
    std::optional<QString> failure;
    const QJsonValue message = envelope.value(QLatin1String("message"));
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (!jsonIsNone(message))
        failure = jsonTextForm(message);
    else if (data.isObject() && !jsonIsNone(data.toObject().value(QLatin1String("message"))))
        failure = jsonTextForm(data.toObject().value(QLatin1String("message")));
    if (!failure || failure->isEmpty())
        failure = QStringLiteral("请求失败（") + QString::number(httpStatus) + QStringLiteral("）");
    throw AuthException(*failure);
}

QCoro::Task<QJsonValue> AuthService::request(QByteArray method, QString path, std::optional<QJsonObject> body)
{
    backend::Request outgoing = body ? backend::Request::postJson(kAuthPath + path, QJsonDocument(*body))
                                     : backend::Request::get(kAuthPath + path);
    // Overrides what the factory set, so a DELETE can start from the body-less GET form.
    outgoing.method = method;
    outgoing.limits = accountLimits();

    const QString networkText = QStringLiteral("网络错误，请检查网络后重试：");
    const backend::Response response =
        co_await backend::sendOrNetworkFailure<AuthException>(std::move(outgoing), networkText);
    const QString text = response.text();
    // The local session is gone before the caller sees the failure: parseEnvelope() is certain to
    // throw for 401, since it accepts nothing but 200. This applies to the sign-in requests too.
    if (response.status == 401)
        co_await logout();
    co_return parseEnvelope(response.status, text);
}

QCoro::Task<QJsonObject> AuthService::getObject(QString path)
{
    const QJsonValue data = co_await request("GET", std::move(path), std::nullopt);
    // Data that is null, missing or an array turns into an empty object here, so its fields read
    // as absent; listIdentities() calls request() directly because it needs the array.
    co_return data.toObject();
}

QCoro::Task<QJsonObject> AuthService::post(QString path, QJsonObject body)
{
    const QJsonValue data = co_await request("POST", std::move(path), std::move(body));
    co_return data.toObject();
}

// Used by the code login, the registration and the QR login; the password login and the binding QR
// send no device id. The key is left out when the id is unknown or empty.
void AuthService::addDeviceId(QJsonObject &body)
{
    const auto &id = DeviceService::instance().deviceId();
    if (id && !id->isEmpty())
        body.insert(QStringLiteral("deviceId"), *id);
}

QCoro::Task<> AuthService::init()
{
    try {
        const auto saved = private_file::readTrimmed(co_await AppPaths::file(QStringLiteral("token")));
        // The file's content gets the same test as a token from the backend, because it will
        // travel in a header. A rejected one leaves the user signed out and the file as it was.
        if (saved && isHeaderSafeToken(*saved))
            state_.session.token = saved;
        else if (saved)
            qWarning().noquote() << QStringLiteral("AuthService.init：保存的 token 含有不允许的字符，已忽略");
    } catch (const std::exception &error) {
        printFailure("AuthService.init 读取 token 失败：", error);
    }
    // A user id means nothing without its token, so a leftover auth_uid file is ignored when no
    // token was accepted.
    if (state_.session.token) {
        try {
            const auto saved = private_file::readTrimmed(co_await AppPaths::file(QStringLiteral("auth_uid")));
            bool ok = false;
            // ok stays false when there is no file and becomes false for text such as "12a"; both
            // leave the id unknown instead of 0.
            const qint64 id = saved ? saved->toLongLong(&ok) : 0;
            state_.session.userId = ok ? std::optional<qint64>(id) : std::nullopt;
        } catch (const std::exception &error) {
            printFailure("AuthService.init 读取 userId 失败：", error);
        }
    }
    // Reached on each path, including a failed read, so listeners learn that the start-up check is
    // over even if nobody is signed in.
    notifyListeners();
}

QCoro::Task<> AuthService::writeToken(QString token)
{
    // Memory comes first: if the file cannot be written, the user is still signed in for this run.
    state_.session.token = token;
    try {
        private_file::write(co_await AppPaths::file(QStringLiteral("token")), token.toUtf8());
    } catch (const std::exception &error) {
        printFailure("AuthService 写 token 失败：", error);
    }
}

bool AuthService::isHeaderSafeToken(const QString &token)
{
    // Printable ASCII without spaces: nothing in it can end the header line or start another.
    if (token.isEmpty() || token.size() > 4096)
        return false;
    // Both bounds are exclusive, so "!" (0x21) to "~" (0x7e) pass, while space, CR, LF and DEL
    // fail.
    return std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// Makes the file match the session, for sign-in and sign-out alike. Removing it when there is no
// id keeps a later start from pairing an earlier user's id with a new token.
QCoro::Task<> AuthService::rememberUserId()
{
    try {
        const QString path = co_await AppPaths::file(QStringLiteral("auth_uid"));
        if (state_.session.userId)
            private_file::write(path, QByteArray::number(*state_.session.userId));
        else
            private_file::remove(path);
    } catch (const std::exception &error) {
        printFailure("AuthService 写 userId 失败：", error);
    }
}

QCoro::Task<bool> AuthService::signIn(const QJsonObject &data)
{
    // Checked whole before anything is stored, so a malformed answer never half signs in.
    const QJsonValue token = data.value(QLatin1String("token"));
    // A token of the wrong type is a malformed answer; an absent or null one passes on to the
    // empty-text test below and yields false.
    if (!jsonIsNone(token) && !token.isString())
        throw malformedReply();
    // The id may be missing, but when present it must be a JSON number: the text "42" is refused.
    const QJsonValue id = data.value(QLatin1String("userId"));
    // Beyond 2^53 a double no longer holds every whole number; far beyond, the cast is undefined.
    if (!jsonIsNone(id) && (!id.isDouble() || !std::isfinite(id.toDouble()) || std::fabs(id.toDouble()) > 9.0e15))
        throw malformedReply();
    // Read before the token test, so a nickname of the wrong type raises even when the answer
    // holds no token.
    const std::optional<QString> nickname = optionalText(data, "nickname");
    if (token.toString().isEmpty())
        co_return false;
    if (!isHeaderSafeToken(token.toString()))
        throw malformedReply();

    co_await writeToken(token.toString());
    // Truncation drops a fraction toward zero, 42.9 becoming 42. An answer without an id clears
    // the previous one, and rememberUserId() then deletes its file.
    state_.session.userId = jsonIsNone(id) ? std::nullopt : std::optional<qint64>(qint64(std::trunc(id.toDouble())));
    co_await rememberUserId();
    // Assigned even when none, so an earlier user's nickname does not survive a sign-in that
    // brings no name.
    state_.session.nickname = nickname;
    // Listeners (the offline queue's upload among them) hear of the sign-in once the user's id
    // is in place, never with the previous user's.
    notifyListeners();
    co_return true;
}

QCoro::Task<> AuthService::sendCode(QString account)
{
    const QJsonObject body{{QStringLiteral("account"), account}};
    // The answer's data is not used; a refusal arrives as the exception thrown by parseEnvelope().
    co_await post(QStringLiteral("send-code"), body);
}

QCoro::Task<> AuthService::login(QString account, QString password)
{
    const QJsonObject body{{QStringLiteral("account"), account}, {QStringLiteral("password"), password}};
    const QJsonObject data = co_await post(QStringLiteral("login"), body);
    // A successful envelope without a token is still a failed login, and signIn() has stored
    // nothing at this point.
    if (!co_await signIn(data))
        throw AuthException(QStringLiteral("登录失败：未收到登录凭证"));
}

QCoro::Task<> AuthService::loginByCode(QString account, QString code)
{
    QJsonObject body{{QStringLiteral("account"), account}, {QStringLiteral("code"), code}};
    addDeviceId(body);
    const QJsonObject data = co_await post(QStringLiteral("login-code"), body);
    if (!co_await signIn(data))
        throw AuthException(QStringLiteral("登录失败：未收到登录凭证"));
}

QCoro::Task<> AuthService::registerAccount(QString account, QString code, QString password)
{
    QJsonObject body{{QStringLiteral("account"), account},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("password"), password}};
    addDeviceId(body);
    const QJsonObject data = co_await post(QStringLiteral("register"), body);
    // Registration answers with a token as a login does, so the new user is signed in without a
    // second request.
    if (!co_await signIn(data))
        throw AuthException(QStringLiteral("注册失败：未收到登录凭证"));
}

QCoro::Task<QrSession> AuthService::createQr(QString path, QJsonObject body, QString failureText)
{
    const QJsonObject data = co_await post(std::move(path), std::move(body));
    const QJsonValue state = data.value(QLatin1String("state"));
    const QJsonValue content = data.value(QLatin1String("qrContent"));
    // Both texts are needed, one to poll with and one to draw. A wrong type is treated like a
    // missing value and gives the caller's own failure text.
    if (!state.isString() || state.toString().isEmpty() || !content.isString() || content.toString().isEmpty())
        throw AuthException(failureText);
    // The state becomes a path segment of the token-carrying poll: "." or ".." would move it to
    // another path (dot segments are removed however they are encoded).
    if (state.toString() == QLatin1String(".") || state.toString() == QLatin1String(".."))
        throw malformedReply();
    // The state is handed out unencoded; the two poll methods encode it when they build their
    // path.
    co_return QrSession{state.toString(), content.toString()};
}

QCoro::Task<QrSession> AuthService::createQrLogin(QString provider)
{
    QJsonObject body{{QStringLiteral("provider"), provider}};
    addDeviceId(body);
    co_return co_await createQr(QStringLiteral("qr"), body, QStringLiteral("创建登录二维码失败"));
}

QCoro::Task<QrSession> AuthService::createBindQr(QString provider)
{
    const QJsonObject body{{QStringLiteral("provider"), provider}};
    co_return co_await createQr(QStringLiteral("identities/qr"), body, QStringLiteral("创建绑定二维码失败"));
}

namespace {

QrPollResult pollResultOf(const QJsonValue &data)
{
    const QJsonObject object = data.toObject();
    const QJsonValue status = object.value(QLatin1String("status"));
    const QJsonValue message = object.value(QLatin1String("message"));
    // An answer without a status reads as "pending", so a caller keeps polling instead of taking
    // it for a failure. Other statuses pass through as text.
    return QrPollResult{jsonIsNone(status) ? QStringLiteral("pending") : jsonTextForm(status),
                        jsonIsNone(message) ? std::nullopt : std::optional<QString>(jsonTextForm(message))};
}

}  // namespace

QCoro::Task<QrPollResult> AuthService::pollQrLogin(QString state)
{
    // Encoding keeps the state within one path segment: "a/b" is sent as "a%2Fb".
    const QJsonValue data = co_await request("GET", QStringLiteral("qr/") + backend::pathSegment(state), std::nullopt);
    QrPollResult result = pollResultOf(data);
    // signIn() runs for an authorized result and no other. It takes its argument by reference,
    // which is sound here because the temporary object lives until the whole awaited condition has
    // been evaluated.
    if (result.isAuthorized() && !co_await signIn(data.toObject()))
        co_return QrPollResult{QStringLiteral("failed"), QStringLiteral("登录失败：未收到登录凭证")};
    co_return result;
}

// Polls the same path as the QR login, but an authorized result leaves the session alone: the user
// is already signed in and is merely adding an identity.
QCoro::Task<QrPollResult> AuthService::pollBindQr(QString state)
{
    const QJsonValue data = co_await request("GET", QStringLiteral("qr/") + backend::pathSegment(state), std::nullopt);
    co_return pollResultOf(data);
}

QCoro::Task<> AuthService::refreshMe()
{
    if (!isLoggedIn())
        co_return;
    const QJsonObject data = co_await getObject(QStringLiteral("me"));
    // The fields are read and type-checked before the first assignment below, so a malformed
    // answer changes nothing in the record.
    const auto nickname = optionalText(data, "nickname");
    const auto avatar = optionalText(data, "avatar");
    const auto gender = optionalText(data, "gender");
    const auto birthday = optionalText(data, "birthday");
    const auto phone = optionalText(data, "phone");
    const auto email = optionalText(data, "email");
    const QJsonValue hasPassword = data.value(QLatin1String("hasPassword"));
    if (!jsonIsNone(hasPassword) && !hasPassword.isBool())
        throw malformedReply();

    if (nickname)
        state_.session.nickname = nickname;
    if (avatar)
        state_.session.avatar = avatar;
    if (gender)
        state_.session.gender = gender;
    if (birthday)
        state_.session.birthday = birthday;
    // Phone and email are replaced even by none, so one removed on the backend disappears here;
    // the four fields above keep their old value when the answer omits them.
    state_.session.phone = phone;
    state_.session.email = email;
    if (hasPassword.isBool())
        state_.hasPassword = hasPassword.toBool();
    notifyListeners();
}

QCoro::Task<> AuthService::updateProfile(QString nickname, std::optional<QString> avatar, QString gender,
                                         QString birthday)
{
    QJsonObject body{{QStringLiteral("nickname"), nickname}};
    if (avatar)
        body.insert(QStringLiteral("avatar"), *avatar);
    body.insert(QStringLiteral("gender"), gender);
    body.insert(QStringLiteral("birthday"), birthday);
    // The local record changes after this returns; a refusal throws here and leaves it as it was.
    co_await post(QStringLiteral("profile"), body);
    if (!nickname.isEmpty())
        state_.session.nickname = nickname;
    if (avatar)
        state_.session.avatar = avatar;
    state_.session.gender = gender;
    state_.session.birthday = birthday;
}

QCoro::Task<bool> AuthService::bindAccount(QString account, QString code)
{
    const QJsonObject body{{QStringLiteral("account"), account}, {QStringLiteral("code"), code}};
    const QJsonObject data = co_await post(QStringLiteral("bind-account"), body);
    const auto phone = optionalText(data, "phone");
    const auto email = optionalText(data, "email");
    // Unlike refreshMe(), an absent field keeps its value: binding a phone number must not wipe a
    // known e-mail address.
    if (phone)
        state_.session.phone = phone;
    if (email)
        state_.session.email = email;
    const QJsonValue merged = data.value(QLatin1String("merged"));
    // A merge requires a JSON true; the text "true" or the number 1 does not count. The record is
    // then fetched again, since the merged account may differ in more than the bound address.
    if (merged.isBool() && merged.toBool()) {
        try {
            co_await refreshMe();
        } catch (const std::exception &) {
            // The binding itself succeeded; the record catches up at the next refresh.
        }
        co_return true;
    }
    co_return false;
}

QCoro::Task<> AuthService::changePassword(QString newPassword, std::optional<QString> oldPassword)
{
    QJsonObject body;
    if (oldPassword)
        body.insert(QStringLiteral("oldPassword"), *oldPassword);
    body.insert(QStringLiteral("newPassword"), newPassword);
    co_await post(QStringLiteral("change-password"), body);
    // Known from the success itself, without asking the backend again. The flag sits outside
    // Session, so clearSession() leaves it alone.
    state_.hasPassword = true;
}

QCoro::Task<> AuthService::deleteAccount(QString password)
{
    QJsonObject body;
    if (!password.isEmpty())
        body.insert(QStringLiteral("password"), password);
    // A refusal, such as for a wrong password, throws here, before the logout below.
    co_await post(QStringLiteral("delete-account"), body);
    co_await logout();
}

QCoro::Task<QList<BoundIdentity>> AuthService::listIdentities()
{
    const QJsonValue data = co_await request("GET", QStringLiteral("identities"), std::nullopt);
    QList<BoundIdentity> identities;
    // Data that is not a list reads as no bound identities rather than as an error.
    if (!data.isArray())
        co_return identities;
    for (const QJsonValue &element : data.toArray()) {
        // An element that is not an object reads as an empty one and still gives an entry, with an
        // empty provider and no nickname.
        const QJsonObject item = element.toObject();
        const QJsonValue provider = item.value(QLatin1String("provider"));
        const QJsonValue nickname = item.value(QLatin1String("extNickname"));
        identities.append(BoundIdentity{provider.isUndefined() ? QString() : jsonTextForm(provider),
                                        nickname.isUndefined() ? std::nullopt
                                                               : std::optional<QString>(jsonTextForm(nickname))});
    }
    co_return identities;
}

QCoro::Task<> AuthService::unbindIdentity(QString provider)
{
    co_await request("DELETE", QStringLiteral("identities/") + backend::pathSegment(provider), std::nullopt);
}

void AuthService::clearSession()
{
    // Replacing the whole struct means that a field added to Session is forgotten at sign-out
    // without further code.
    state_.session = {};
}

void AuthService::resetForTesting()
{
    // Also resets hasPassword, unlike clearSession(); the saved files are not touched.
    state_ = {};
}

QCoro::Task<> AuthService::logout()
{
    // Must precede the file work: isLoggedIn() is false from here on, and rememberUserId() below
    // deletes auth_uid because it finds no id.
    clearSession();
    try {
        private_file::remove(co_await AppPaths::file(QStringLiteral("token")));
    } catch (const std::exception &error) {
        printFailure("AuthService 删 token 失败：", error);
    }
    co_await rememberUserId();
    notifyListeners();
}
