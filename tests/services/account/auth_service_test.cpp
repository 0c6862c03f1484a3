// The account service against the stand-in backend: what each request sends, the session's life,
// and how each kind of failure reaches the caller.
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/device/device_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::LoggedRequest;
using testsupport::runTask;
using testsupport::StandinBackend;
using testsupport::TempHome;
using namespace std::chrono_literals;

namespace {

const QString kAuth = "/api/quorvel/c/auth/";

// Asks the application for the path instead of building it here, so the tests inspect the same
// file that the service uses.
QString dataFile(const char *name)
{
    return runTask(AppPaths::file(name));
}

// A file that cannot be opened reads as empty, the same as an empty file; where absence matters,
// the tests ask QFile::exists() instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the nine permission bits and drops the file type that st_mode also holds, so that the
// result compares directly with an octal mode such as 0600.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Counts notifications and remembers what listeners saw at each.
struct Listener {
    // Counting starts at construction, so where a test creates its Listener decides which
    // notifications it sees. Token and user id are read inside the slot, which records the
    // service's state at the moment of the signal and not after the call has finished.
    Listener()
    {
        QObject::connect(&AuthService::instance(), &toolkit::ChangeNotifier::changed, &context, [this] {
            ++count;
            tokens.append(AuthService::instance().token());
            userIds.append(AuthService::instance().userId());
        });
    }
    // The receiver of the connection: destroying it disconnects the lambda, so the captured this
    // is not used once the Listener is gone. As a QObject it also keeps Listener from being
    // copied, which would leave the lambda pointing at the old object.
    QObject context;
    int count = 0;
    // Grows in step with userIds, one entry per notification, so the same index in both lists
    // belongs to the same moment.
    QList<std::optional<QString>> tokens;
    QList<std::optional<qint64>> userIds;
};

// Returns the message of the AuthException that the task ends with, or a marker text that matches
// no expected message if it ends normally. Other exception types pass through, which is why the
// tests for InvalidTextError and BackendAddressError use EXPECT_THROW instead.
template <typename Task>
QString failureOf(Task task)
{
    try {
        runTask(std::move(task));
    } catch (const AuthException &error) {
        return error.message();
    }
    return QStringLiteral("(no AuthException)");
}

// Each test gets a new home and backend, with home constructed first and destroyed last. auth is
// just a reference to the shared instance, which the fixture does not create.
class AuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override { backend.pointApplicationHere(); }

    // Needs an account with exactly these credentials to have been added to the backend first. The
    // log is emptied afterwards, so a test that counts requests does not see the login.
    void signIn()
    {
        runTask(AuthService::instance().login("player@example.com", "secret1"));
        backend.clearLog();
    }

    TempHome home;
    StandinBackend backend;
    AuthService &auth = AuthService::instance();
};

}  // namespace

// Drives the service through one fixed sequence of calls and then compares the backend's whole log
// with a parallel list, in order. Adding, removing or moving a call that sends a request means
// changing the matching row of expected as well.
TEST_F(AuthServiceTest, EveryRequestSendsItsMethodPathTokenAndBody)
{
    const qint64 id = backend.addAccount("player@example.com", "secret1");
    runTask(DeviceService::instance().init());
    const QString device = *DeviceService::instance().deviceId();

    // Signed out: no token header anywhere; login sends no device id, the others do.
    runTask(auth.sendCode("player@example.com"));
    runTask(auth.loginByCode("player@example.com", "246810"));
    // Sends nothing, so it has no row in expected. It is needed because the next sendCode() is
    // expected to go out without a token.
    runTask(auth.logout());
    runTask(auth.sendCode("new@example.com"));
    // The blanks around and inside the password must arrive unchanged; the register row repeats
    // them exactly.
    runTask(auth.registerAccount("new@example.com", "246810", " pass word "));
    runTask(auth.logout());
    runTask(auth.createQrLogin("alipay"));
    runTask(auth.login("player@example.com", "secret1"));
    // Copied now because the account is deleted, and the user signed out, before the log is
    // compared.
    const QString token = *auth.token();

    // Signed in: every request carries the token.
    runTask(auth.refreshMe());
    // An avatar of nullopt is left out of the body, while the empty nickname and birthday are sent
    // as empty strings. The first profile row therefore has three fields and the second has four.
    runTask(auth.updateProfile("", std::nullopt, "female", ""));
    runTask(auth.updateProfile("小明", QString("🐼"), "male", "2001-02-03"));
    // The account already has a password, so leaving out the old one is refused. The request is
    // still logged, with newPassword as its single field.
    EXPECT_EQ(failureOf(auth.changePassword("secret2", std::nullopt)), "原密码错误");
    runTask(auth.changePassword("secret3", QString("secret1")));
    runTask(auth.sendCode("13800000000"));
    runTask(auth.bindAccount("13800000000", "246810"));
    runTask(auth.listIdentities());
    runTask(auth.unbindIdentity("wechat"));
    // The state comes from the backend's answer, so the expected poll path can be built only after
    // this call. The poll of a binding goes to "qr/", not to "identities/qr/".
    const QrSession bind = runTask(auth.createBindQr("wechat"));
    runTask(auth.pollBindQr(bind.state));
    // An empty password is left out, so the logged body is an empty object. The refusal keeps the
    // account alive for the real deletion on the next line.
    EXPECT_EQ(failureOf(auth.deleteAccount("")), "密码错误");
    runTask(auth.deleteAccount("secret3"));

    struct Expected {
        const char *method;
        QString path;
        bool token;
        QJsonObject body;  // compared whole for POST; GET and DELETE have none
    };
    const QList<Expected> expected = {
        {"POST", "send-code", false, {{"account", "player@example.com"}}},
        {"POST", "login-code", false, {{"account", "player@example.com"}, {"code", "246810"}, {"deviceId", device}}},
        {"POST", "send-code", false, {{"account", "new@example.com"}}},
        {"POST",
         "register",
         false,
         {{"account", "new@example.com"}, {"code", "246810"}, {"password", " pass word "}, {"deviceId", device}}},
        {"POST", "qr", false, {{"provider", "alipay"}, {"deviceId", device}}},
        {"POST", "login", false, {{"account", "player@example.com"}, {"password", "secret1"}}},
        {"GET", "me", true, {}},
        {"POST", "profile", true, {{"nickname", ""}, {"gender", "female"}, {"birthday", ""}}},
        {"POST",
         "profile",
         true,
         {{"nickname", "小明"}, {"avatar", "🐼"}, {"gender", "male"}, {"birthday", "2001-02-03"}}},
        {"POST", "change-password", true, {{"newPassword", "secret2"}}},
        {"POST", "change-password", true, {{"oldPassword", "secret1"}, {"newPassword", "secret3"}}},
        {"POST", "send-code", true, {{"account", "13800000000"}}},
        {"POST", "bind-account", true, {{"account", "13800000000"}, {"code", "246810"}}},
        {"GET", "identities", true, {}},
        {"DELETE", "identities/wechat", true, {}},
        {"POST", "identities/qr", true, {{"provider", "wechat"}}},
        {"GET", "qr/" + bind.state, true, {}},
        {"POST", "delete-account", true, {}},
        {"POST", "delete-account", true, {{"password", "secret3"}}},
    };
    const QList<LoggedRequest> log = backend.log();
    // Must stop the test on a mismatch: the loop runs over the log's length and uses the same
    // index in expected, so a longer log would read past the end of the list.
    ASSERT_EQ(log.size(), expected.size());
    for (qsizetype i = 0; i < log.size(); ++i) {
        const LoggedRequest &r = log[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(QString("%1 %2").arg(e.method, e.path).toStdString());
        EXPECT_EQ(r.method, e.method);
        EXPECT_EQ(r.path, kAuth + e.path);
        EXPECT_EQ(r.hasHeader("x-auth-token"), e.token);
        if (e.token) {
            // Compares with the token of the latest login, so one left over from the two accounts
            // signed in and out earlier would be noticed.
            EXPECT_EQ(r.header("x-auth-token"), token);
        }
        if (QByteArray(e.method) == "POST") {
            EXPECT_EQ(r.header("content-type"), "application/json");
            EXPECT_EQ(r.json(), e.body);
        } else {
            EXPECT_FALSE(r.hasHeader("content-type"));
            EXPECT_TRUE(r.body.isEmpty());
        }
        EXPECT_FALSE(r.hasHeader("cookie"));
    }
    EXPECT_FALSE(auth.isLoggedIn());  // the account was deleted
    EXPECT_EQ(backend.state().value("accounts").toArray().size(), 1);
    (void)id;
}

TEST_F(AuthServiceTest, PasswordSignInStoresTokenThenUserIdAndNotifiesOnce)
{
    const qint64 id = backend.addAccount("player@example.com", "secret1", {{"nickname", "老王"}});
    // Created before the login, so that the sign-in's own notification is counted.
    Listener listener;
    runTask(auth.login("player@example.com", "secret1"));

    ASSERT_TRUE(auth.isLoggedIn());
    EXPECT_EQ(auth.userId(), id);
    EXPECT_EQ(auth.nickname(), QString("老王"));
    // One notification, once token and user id are both in place: a listener (the offline
    // queue's upload) never sees the token with the previous user's id.
    ASSERT_EQ(listener.count, 1);
    // The recorded value was taken during the signal, so equality here shows that the token was
    // already in place when the listener ran.
    EXPECT_EQ(listener.tokens[0], auth.token());
    EXPECT_EQ(listener.userIds[0], id);

    // The files hold the bare text, with no line break or other framing, so they are compared byte
    // for byte.
    EXPECT_EQ(readFile(dataFile("token")), auth.token()->toUtf8());
    EXPECT_EQ(readFile(dataFile("auth_uid")), QByteArray::number(id));
    // Reading and writing for the owner, nothing for group or others; the user id's file gets the
    // same mode as the token's.
    EXPECT_EQ(modeOf(dataFile("token")), 0600u);
    EXPECT_EQ(modeOf(dataFile("auth_uid")), 0600u);

    // Wrong credentials: a 400 with the backend's message; nothing changes.
    EXPECT_EQ(failureOf(auth.login("player@example.com", "wrong")), "账号或密码错误");
    EXPECT_EQ(auth.userId(), id);
    EXPECT_EQ(listener.count, 1);
}

TEST_F(AuthServiceTest, CodeAndQrSignInsEndSignedIn)
{
    runTask(auth.sendCode("13900000000"));
    // The failed attempt does not use up the code: the next line signs in without asking for
    // another.
    EXPECT_EQ(failureOf(auth.loginByCode("13900000000", "000000")), "验证码错误或已过期");
    runTask(auth.loginByCode("13900000000", "246810"));
    EXPECT_TRUE(auth.isLoggedIn());
    // Kept for the comparison at the end, where a QR sign-in authorized for the same phone number
    // must lead to this user and not to a new one.
    const auto codeUser = auth.userId();
    ASSERT_TRUE(codeUser);
    runTask(auth.logout());

    const QrSession session = runTask(auth.createQrLogin("wechat"));
    EXPECT_FALSE(session.state.isEmpty());
    EXPECT_FALSE(session.qrContent.isEmpty());
    // Waiting is an ordinary result, not an exception, and a pending poll leaves the user signed
    // out.
    QrPollResult poll = runTask(auth.pollQrLogin(session.state));
    EXPECT_EQ(poll.status, "pending");
    EXPECT_FALSE(auth.isLoggedIn());

    backend.authorizeQr(session.state, "13900000000");
    // The same call that reports the authorization also completes the sign-in; no separate login
    // follows.
    poll = runTask(auth.pollQrLogin(session.state));
    EXPECT_TRUE(poll.isAuthorized());
    EXPECT_TRUE(auth.isLoggedIn());
    EXPECT_EQ(auth.userId(), codeUser);
}

TEST_F(AuthServiceTest, QrAnswersWithoutWhatTheyNeedFailCleanly)
{
    const QString qrPoll = kAuth + "qr/*";
    backend.script("GET", qrPoll,
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"status", "authorized"}}}}}});
    // An answer that says authorized but brings no token becomes a result with status "failed" and
    // a message. A poll reports this through its return value, unlike the create calls below,
    // which throw.
    QrPollResult poll = runTask(auth.pollQrLogin("s1"));
    EXPECT_EQ(poll.status, "failed");
    EXPECT_EQ(poll.message, QString("登录失败：未收到登录凭证"));
    EXPECT_FALSE(auth.isLoggedIn());

    backend.script("GET", qrPoll, {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"message", "稍候"}}}}}});
    // Data without a status counts as pending, and its message is still passed on.
    poll = runTask(auth.pollQrLogin("s1"));
    EXPECT_EQ(poll.status, "pending");
    EXPECT_EQ(poll.message, QString("稍候"));

    backend.script("POST", kAuth + "qr",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"state", "x"}}}}}});
    // The answer has a state but no qrContent, and a session needs both; the same check on binding
    // has its own wording.
    EXPECT_EQ(failureOf(auth.createQrLogin("wechat")), "创建登录二维码失败");
    backend.script("POST", kAuth + "identities/qr", {{"json", QJsonObject{{"status", 200}}}});
    EXPECT_EQ(failureOf(auth.createBindQr("wechat")), "创建绑定二维码失败");
    // A state of dots would send the poll, token and all, to the parent path.
    for (const char *dots : {".", ".."}) {
        backend.script("POST", kAuth + "qr",
                       {{"json",
                         QJsonObject{{"status", 200}, {"data", QJsonObject{{"state", dots}, {"qrContent", "q"}}}}}});
        EXPECT_EQ(failureOf(auth.createQrLogin("wechat")), "服务器的回应格式不正确") << dots;
    }

    // A state from the backend stays inside its path segment.
    backend.clearLog();
    // The slash, question mark and equals sign are percent-encoded, so "../me?x=1" becomes the
    // single segment "..%2Fme%3Fx%3D1". Left as they are, they would turn the poll into a request
    // for "me" with a query.
    runTask(auth.pollBindQr("../me?x=1"));
    EXPECT_EQ(backend.log().at(0).rawPath, kAuth + "qr/..%2Fme%3Fx%3D1");
}

// A sign-in answer is checked whole: a malformed one stores nothing and announces nothing.
TEST_F(AuthServiceTest, MalformedSignInAnswersLeaveTheUserSignedOut)
{
    const QString login = kAuth + "login";
    struct Case {
        const char *name;
        QJsonObject data;
        QString failure;
    };
    // The envelope reports success in these rows, so the refusal comes from checking the data. A
    // missing or empty token gets the sign-in message, a present but unusable value the format
    // message. The token travels as a header value, where a line break could begin another header,
    // and 1e300 lies far outside the range of qint64.
    const Case cases[] = {
        {"no token", {{"userId", 5}, {"nickname", "n"}}, "登录失败：未收到登录凭证"},
        {"empty token", {{"token", ""}, {"userId", 5}}, "登录失败：未收到登录凭证"},
        {"token of another type", {{"token", 12345}, {"userId", 5}}, "服务器的回应格式不正确"},
        {"user id as a text", {{"token", "t"}, {"userId", "5"}}, "服务器的回应格式不正确"},
        {"nickname of another type",
         {{"token", "t"}, {"userId", 5}, {"nickname", QJsonArray{1}}},
         "服务器的回应格式不正确"},
        {"token with a line break", {{"token", "t\r\nX-Injected: 1"}, {"userId", 5}}, "服务器的回应格式不正确"},
        {"token with a space", {{"token", "t 1"}, {"userId", 5}}, "服务器的回应格式不正确"},
        {"user id beyond a whole number", {{"token", "t"}, {"userId", 1e300}}, "服务器的回应格式不正确"},
    };
    Listener listener;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.script("POST", login, {{"json", QJsonObject{{"status", 200}, {"data", c.data}}}});
        EXPECT_EQ(failureOf(auth.login("a", "b")), c.failure);
        EXPECT_FALSE(auth.isLoggedIn());
        // Checked per row, because a token file left by a refused answer could be restored as a
        // session by a later init().
        EXPECT_FALSE(QFile::exists(dataFile("token")));
    }
    // Covers the whole loop: none of the refused answers may have notified.
    EXPECT_EQ(listener.count, 0);

    backend.script("POST", kAuth + "register", {{"json", QJsonObject{{"code", "20000"}, {"data", QJsonObject{}}}}});
    // The missing token is the same fault as in the table, but the message speaks of registration.
    EXPECT_EQ(failureOf(auth.registerAccount("a", "1", "p")), "注册失败：未收到登录凭证");

    // A user id that is absent signs in without one and removes a stale "auth_uid".
    backend.script("POST", login,
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"token", "t1"}, {"userId", 7.9}}}}}});
    // Besides the token this sign-in stores a user id, which gives the next one, whose answer has
    // no userId, something stale to remove.
    runTask(auth.login("a", "b"));
    // The fraction is cut off, not rounded and not refused: 7.9 gives 7.
    EXPECT_EQ(auth.userId(), 7);
    backend.script("POST", login, {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"token", "t2"}}}}}});
    runTask(auth.login("a", "b"));
    EXPECT_EQ(auth.userId(), std::nullopt);
    EXPECT_FALSE(QFile::exists(dataFile("auth_uid")));
}

TEST_F(AuthServiceTest, InitRestoresTheSavedSession)
{
    struct Case {
        const char *token;  // nullptr: no file
        const char *uid;
        std::optional<QString> expectedToken;
        std::optional<qint64> expectedId;
    };
    // Surrounding white space is trimmed, so " tok-1 \n" restores as "tok-1", while a line break
    // inside the token rejects it. A user id that is unreadable or missing does not cost the
    // session: the token is restored without an id.
    const Case cases[] = {
        {" tok-1 \n", "42\n", QString("tok-1"), 42},
        {"tok-1", "abc", QString("tok-1"), std::nullopt},
        {"tok-1", nullptr, QString("tok-1"), std::nullopt},
        {"   ", "42", std::nullopt, std::nullopt},                     // blank token: signed out, auth_uid not read
        {"tok-1\r\nX-Injected: 1", "42", std::nullopt, std::nullopt},  // would add a header
        {nullptr, "42", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token ? c.token : "(none)");
        // Starts the row signed out, so that a token kept from the previous row cannot pass for a
        // restored one. It comes before the files are written and so cannot affect them.
        runTask(auth.logout());
        for (auto [name, content] : {std::pair{"token", c.token}, std::pair{"auth_uid", c.uid}}) {
            // Removed even when new content follows, so that a null entry means no file and not
            // the previous row's.
            QFile::remove(dataFile(name));
            if (content) {
                // Closed, and so flushed, when this block ends, which is before init() reads it.
                QFile file(dataFile(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
        }
        // Created after logout(), so the one notification expected below is init()'s own.
        Listener listener;
        runTask(auth.init());
        EXPECT_EQ(auth.token(), c.expectedToken);
        EXPECT_EQ(auth.userId(), c.expectedId);
        // Holds for the rows that restore nothing too: init() announces its end whether or not a
        // session was found.
        EXPECT_EQ(listener.count, 1);
    }
    // Restoring is purely local; a saved token is accepted without asking the backend about it.
    EXPECT_TRUE(backend.log().isEmpty());
}

TEST_F(AuthServiceTest, RefreshMeMergesTheRecord)
{
    backend.addAccount("player@example.com", "secret1", {{"nickname", "老王"}, {"phone", "13800000000"}});
    signIn();
    runTask(auth.updateProfile("老王", QString("/u/a.png"), "male", "1990-01-01"));

    // Created after the sign-in and the profile update, so that the refresh alone is counted.
    Listener listener;
    runTask(auth.refreshMe());
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(auth.nickname(), QString("老王"));
    EXPECT_EQ(auth.avatar(), QString("/u/a.png"));
    EXPECT_EQ(auth.gender(), QString("male"));
    EXPECT_EQ(auth.birthday(), QString("1990-01-01"));
    EXPECT_EQ(auth.phone(), QString("13800000000"));
    EXPECT_EQ(auth.email(), QString("player@example.com"));
    EXPECT_TRUE(auth.hasPassword());

    // Absent nickname, avatar, gender, birthday, hasPassword are kept; absent phone and e-mail clear.
    backend.script("GET", kAuth + "me",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"email", "n@example.com"}}}}}});
    runTask(auth.refreshMe());
    EXPECT_EQ(auth.nickname(), QString("老王"));
    EXPECT_EQ(auth.avatar(), QString("/u/a.png"));
    EXPECT_EQ(auth.gender(), QString("male"));
    EXPECT_TRUE(auth.hasPassword());
    EXPECT_EQ(auth.phone(), std::nullopt);
    EXPECT_EQ(auth.email(), QString("n@example.com"));
    EXPECT_EQ(listener.count, 2);

    // Signed out: no request, no notification.
    runTask(auth.logout());
    // The two refreshes above are still in the log; without this the emptiness check would fail
    // because of them.
    backend.clearLog();
    runTask(auth.refreshMe());
    EXPECT_TRUE(backend.log().isEmpty());
    EXPECT_EQ(listener.count, 3);     // the logout's
    EXPECT_TRUE(auth.hasPassword());  // logout keeps it
}

TEST_F(AuthServiceTest, A401SignsOutWithBothFilesGoneAndOneNotification)
{
    backend.addAccount("player@example.com", "secret1");
    signIn();
    // Without this, the later check that the files are gone would also pass if they had never been
    // written.
    ASSERT_TRUE(QFile::exists(dataFile("token")));
    ASSERT_TRUE(QFile::exists(dataFile("auth_uid")));

    Listener listener;
    backend.script("GET", kAuth + "me", {{"status", 401}, {"json", QJsonObject{{"message", "登录已过期"}}}});
    // The caller still receives the failure, although the session has been cleared by then.
    EXPECT_EQ(failureOf(auth.refreshMe()), "登录已过期");
    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_EQ(auth.userId(), std::nullopt);
    EXPECT_EQ(auth.nickname(), std::nullopt);
    EXPECT_FALSE(QFile::exists(dataFile("token")));
    EXPECT_FALSE(QFile::exists(dataFile("auth_uid")));
    // Token, user id and nickname go together under a single notification, not one for each.
    EXPECT_EQ(listener.count, 1);

    // Without a message the status speaks.
    signIn();
    backend.script("POST", kAuth + "profile", {{"status", 401}, {"body", "expired"}});
    // The body is not JSON and the request is not "me", yet the user is signed out: the HTTP
    // status alone decides.
    EXPECT_EQ(failureOf(auth.updateProfile("x", std::nullopt, "", "")), "请求失败（401）");
    EXPECT_FALSE(auth.isLoggedIn());
}

TEST_F(AuthServiceTest, BindingAndIdentities)
{
    backend.addAccount("player@example.com", "secret1");
    backend.addAccount("13800000000", "other-pass");
    signIn();
    runTask(auth.sendCode("13800000000"));
    // The phone belonged to another account: the backend merges, the record is refreshed.
    Listener listener;
    EXPECT_TRUE(runTask(auth.bindAccount("13800000000", "246810")));
    EXPECT_EQ(auth.phone(), QString("13800000000"));
    // The binding and the refresh of the record that follows it amount to one notification.
    EXPECT_EQ(listener.count, 1);

    backend.script("GET", kAuth + "identities",
                   {{"json",
                     QJsonObject{{"status", 200},
                                 {"data", QJsonArray{QJsonObject{{"provider", "wechat"}, {"extNickname", "微信名"}},
                                                     QJsonObject{{"extNickname", "无名"}}, QJsonObject{}}}}}});
    const QList<BoundIdentity> identities = runTask(auth.listIdentities());
    // Entries with missing fields are kept in their place instead of being skipped: an absent
    // provider reads as an empty string, an absent extNickname stays unset.
    ASSERT_EQ(identities.size(), 3);
    EXPECT_EQ(identities[0].provider, "wechat");
    EXPECT_EQ(identities[0].extNickname, QString("微信名"));
    EXPECT_EQ(identities[1].provider, "");
    EXPECT_EQ(identities[2].extNickname, std::nullopt);

    backend.script("GET", kAuth + "identities", {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{}}}}});
    // Data that is an object where a list belongs gives an empty list, not an exception.
    EXPECT_TRUE(runTask(auth.listIdentities()).isEmpty());
}

TEST_F(AuthServiceTest, TransportFailuresReadClearly)
{
    using backend::TransportError;
    // A redirect is not followed: the 302 is the answer.
    backend.script("GET", kAuth + "me",
                   {{"status", 302}, {"headers", QJsonObject{{"Location", backend.baseUrl() + kAuth + "identities"}}}});
    backend.addAccount("player@example.com", "secret1");
    signIn();
    EXPECT_EQ(failureOf(auth.refreshMe()), "请求失败（302）");
    // signIn() emptied the log, so one entry means that the address in Location was not requested.
    EXPECT_EQ(backend.log().size(), 1);

    // A body that is not UTF-8 fails as itself, not as an account error.
    backend.script("POST", kAuth + "send-code",
                   {{"bodyBase64", QString::fromLatin1(QByteArray("{\"m\":\"\xff\"}").toBase64())}});
    // The script carries this body as base64 because a JSON string cannot hold the lone byte 0xff,
    // which never occurs in UTF-8.
    EXPECT_THROW(runTask(auth.sendCode("x")), backend::InvalidTextError);

    // A server that accepts and never answers ends with a network failure.
    {
        // Shortens the wait to 300 ms so that the test need not sit out the usual limit; the inner
        // block confines the cap to this case.
        backend::ScopedLimitCaps caps({std::nullopt, 300ms, std::nullopt, std::nullopt});
        backend.script("POST", kAuth + "send-code", {{"silent", true}});
        EXPECT_EQ(failureOf(auth.sendCode("x")), "网络错误，请检查网络后重试：等待服务器响应超时");
    }
    // A connection dropped before any answer (Qt tries a dropped kept-alive connection twice).
    backend.script("POST", kAuth + "send-code", {{"close", true}}, -1);
    // Compares just the common beginning, leaving open how the network layer words a dropped
    // connection.
    EXPECT_TRUE(failureOf(auth.sendCode("x")).startsWith("网络错误，请检查网络后重试："));
    backend.clearScripts();

    // Nothing listens.
    QFile config(dataFile("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("{\"backend_url\":\"http://127.0.0.1:" + QByteArray::number(testsupport::closedPort()) + "\"}");
    // Has to come before load(): until the file is closed, the new text may still sit in the
    // buffer, and load() could read an empty file.
    config.close();
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
    EXPECT_EQ(failureOf(auth.sendCode("x")), "网络错误，请检查网络后重试：连接被拒绝");
}

TEST_F(AuthServiceTest, RefusesAddressesThatAreNeitherHttpsNorLoopback)
{
    QFile config(dataFile("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(R"({"backend_url":"http://backend.example.com"})");
    config.close();
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
    EXPECT_THROW(runTask(auth.sendCode("x")), backend::BackendAddressError);
    // The request must not fall back to the backend that was configured before the reload either.
    EXPECT_TRUE(backend.log().isEmpty());
}
