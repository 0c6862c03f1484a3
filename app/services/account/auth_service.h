#pragma once
// The user's session with the backend and the user record: a process-wide observable singleton
// (connect to changed()) holding every account request. Failures are AuthException; an HTTP 401
// signs the user out before the failure is raised.
//
// It notifies exactly at: the end of init(); a sign-in, once the token is stored (userId still
// holds its earlier value then); the end of a successful refreshMe(); the end of logout().

#include "services/backend/api_exceptions.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A QR session of the backend: the key to poll with and what the code encodes.
struct QrSession {
    QString state;
    QString qrContent;
};

// One poll of a QR session: "pending", "authorized", "expired", "failed" or what the backend sent.
struct QrPollResult {
    QString status;
    std::optional<QString> message;

    bool isAuthorized() const { return status == QLatin1String("authorized"); }
};

// An outside identity bound to the account.
struct BoundIdentity {
    QString provider;  // "wechat", "alipay", or "" when the backend sent none
    std::optional<QString> extNickname;
};

class AuthService : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    static AuthService &instance();

    // The session and the user record; none = not known.
    const std::optional<QString> &token() const { return state_.session.token; }  // never an empty text
    const std::optional<QString> &nickname() const { return state_.session.nickname; }
    // An emoji, a path beginning with "/" (relative to the backend), or an "http" address.
    const std::optional<QString> &avatar() const { return state_.session.avatar; }
    const std::optional<QString> &gender() const { return state_.session.gender; }      // "male", "female" or ""
    const std::optional<QString> &birthday() const { return state_.session.birthday; }  // "YYYY-MM-DD" or ""
    const std::optional<QString> &phone() const { return state_.session.phone; }
    const std::optional<QString> &email() const { return state_.session.email; }
    bool hasPassword() const { return state_.hasPassword; }
    std::optional<qint64> userId() const { return state_.session.userId; }

    bool isLoggedIn() const { return state_.session.token.has_value() && !state_.session.token->isEmpty(); }

    // Reads the saved token and, when there is one, the user id; notifies. No request; never fails.
    QCoro::Task<> init();

    // Sends a verification code to a phone number or e-mail address.
    QCoro::Task<> sendCode(QString account);
    QCoro::Task<> login(QString account, QString password);
    QCoro::Task<> loginByCode(QString account, QString code);
    QCoro::Task<> registerAccount(QString account, QString code, QString password);

    // provider: "wechat" or "alipay".
    QCoro::Task<QrSession> createQrLogin(QString provider);
    // On "authorized" the user is signed in; an authorized answer without a token reads "failed".
    QCoro::Task<QrPollResult> pollQrLogin(QString state);

    // Merges the user record from the backend and notifies; does nothing while signed out.
    QCoro::Task<> refreshMe();
    // An empty nickname is sent but keeps the local one; no avatar leaves the key out. No notification.
    QCoro::Task<> updateProfile(QString nickname, std::optional<QString> avatar, QString gender, QString birthday);
    // Binds a phone number or e-mail address; answers whether the backend merged two accounts.
    QCoro::Task<bool> bindAccount(QString account, QString code);
    QCoro::Task<> changePassword(QString newPassword, std::optional<QString> oldPassword);
    // The password may be empty (accounts without one); signs out after success.
    QCoro::Task<> deleteAccount(QString password);

    QCoro::Task<QList<BoundIdentity>> listIdentities();
    QCoro::Task<> unbindIdentity(QString provider);
    QCoro::Task<QrSession> createBindQr(QString provider);
    QCoro::Task<QrPollResult> pollBindQr(QString state);

    // Clears the session and the profile (not hasPassword), deletes the saved files, notifies.
    // Never fails; the backend is not told.
    QCoro::Task<> logout();

    // Test-only: back to the state at start (nothing read, nobody signed in), without notifying.
    void resetForTesting();

    // The envelope test of every account answer: `data` on success, else AuthException with the
    // envelope's message, data.message, or "请求失败（" + status + "）".
    static QJsonValue parseEnvelope(int httpStatus, const QString &body);

    // Whether a token may travel in a header: printable ASCII without spaces, not empty, not huge.
    // A token from a sign-in answer or from the file that fails is refused.
    static bool isHeaderSafeToken(const QString &token);

private:
    AuthService() = default;

    QCoro::Task<QJsonValue> request(QByteArray method, QString path, std::optional<QJsonObject> body);
    QCoro::Task<QJsonObject> getObject(QString path);
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body);
    // The end of every sign-in: checks the answer whole, then stores token and user id.
    // Answers false, storing nothing, when the answer holds no token.
    QCoro::Task<bool> signIn(const QJsonObject &data);
    // Stores the token; the caller notifies the listeners.
    QCoro::Task<> writeToken(QString token);
    QCoro::Task<> rememberUserId();
    QCoro::Task<QrSession> createQr(QString path, QJsonObject body, QString failureText);
    static void addDeviceId(QJsonObject &body);
    // Forgets the session and the profile (not hasPassword).
    void clearSession();

    // The session and the profile that came with it: forgotten at each sign-out.
    struct Session {
        std::optional<QString> token;
        std::optional<qint64> userId;
        std::optional<QString> nickname;
        std::optional<QString> avatar;
        std::optional<QString> gender;
        std::optional<QString> birthday;
        std::optional<QString> phone;
        std::optional<QString> email;
    };
    // Everything the service learns, as at start: reset by one assignment.
    struct State {
        Session session;
        bool hasPassword = false;  // kept across a sign-out
    };
    State state_;
};
