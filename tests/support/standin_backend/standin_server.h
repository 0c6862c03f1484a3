#pragma once
// The stand-in backend: one loopback port serving the endpoints the application calls, with
// state that behaves like the product's backend, scripted answers that override any endpoint,
// a log of every request, and a control interface under "/__standin/" for tests and people.
//
// Endpoint groups live in their own files, each with a registration function called from
// main.cpp (registerAccountEndpoints, registerTelemetryEndpoints, ...).

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace standin {

// One request as a handler sees it.
struct Incoming {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // without the query, percent-decoded
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // The body parsed as a JSON object (empty when it is not one).
    QJsonObject json() const;
    // The path after a prefix ("/api/quorvel/c/auth/qr/" of ".../qr/abc" gives "abc").
    QString rest(const QString &prefix) const { return path.mid(prefix.size()); }
};

// What to answer. Every field past status and body is for scripted faults.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;           // before the head
    QList<QByteArray> chunks;  // sent chunked, one piece every chunkDelayMs, instead of body
    int chunkDelayMs = 0;
    bool silent = false;           // never answer (the connection stays open)
    bool silentAfterHead = false;  // send the head and the chunks, then hang
    bool abortAfterHead = false;   // send the head and some body, then drop the connection
    bool closeAtOnce = false;      // drop the connection without answering
    // After the chunks, this piece as a chunk again and again, as fast as the connection takes it,
    // until the client hangs up.
    QByteArray endlessFiller;

    // The backend's envelope: {"status":200,"code":"20000","message":"ok","data":data}.
    static Reply ok(const QJsonValue &data = QJsonValue());
    // A failure envelope with a message, at an HTTP status (never 401 for wrong credentials).
    static Reply fail(int status, const QString &message);
    // A reply described by a test script (see README.md beside this file).
    static Reply fromScript(const QJsonObject &script);
};

// An account of the stand-in.
struct Account {
    qint64 userId = 0;
    QString account;   // the phone number or e-mail address it signs in with
    QString password;  // empty: none set
    QString nickname;
    QString avatar;
    QString gender;
    QString birthday;
    QString phone;
    QString email;
    QList<QJsonObject> identities;  // {"provider", "extNickname"}
};

// A QR session, for sign-in or for binding.
struct QrSession {
    QString provider;
    bool forBinding = false;
    QString status = QStringLiteral("pending");
    qint64 userId = 0;  // the account authorized (sign-in) or the one binding
};

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Reply(const Incoming &)>;
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

    explicit Server(QObject *parent = nullptr);

    // `pattern` is a path, or a prefix ending in "*".
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // A WebSocket upgrade whose path starts with the prefix.
    void webSocket(const QString &pathPrefix, SocketHandler handler);

    // --- state shared by the endpoint groups ---
    QList<Account> accounts;
    QHash<QString, qint64> tokens;  // token -> user id
    QHash<QString, QString> codes;  // account -> the verification code sent to it
    QHash<QString, QrSession> qrSessions;
    qint64 nextUserId = 1001;
    int nextSerial = 1;
    // The notices the backend publishes ({"id", "title", "content", "type", "showInBanner", "link",
    // "time"}); which ones each device (or, without a device id, nobody) has read.
    QList<QJsonObject> notices;
    QHash<QString, QSet<int>> readNotices;

    Account *accountById(qint64 id);
    Account *accountByName(const QString &account);
    // The signed-in account of a request's X-Auth-Token, or none.
    Account *caller(const Incoming &request);
    QString newToken(qint64 userId);
    QString serial(const QString &prefix) { return prefix + QString::number(nextSerial++); }
    // The sign-in answer's data: token, userId, nickname.
    QJsonObject signInData(const Account &account);

    // Marks a QR session: "authorized" signs in the named account (a new one when none is named)
    // or binds the provider to the binding account; other statuses are only recorded.
    void authorizeQr(const QString &state, const QString &status, const QString &account);

    // The server's own address ("http://127.0.0.1:port"); QR contents point at it.
    QString baseUrl;
    // When > 0, every new QR session is authorized after this long (for a person trying sign-in).
    int autoAuthorizeQrMs = 0;
    // The coach's answers begin as usual, then go on without end: lines that carry no answer, as
    // fast as the connection takes them (for a person trying a backend gone wrong).
    bool endlessCoach = false;

    // The code every send-code answers with (a person reads it from the console too).
    static constexpr const char *kCode = "246810";

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QString pattern;
        Handler handler;
    };
    struct Script {
        QByteArray method;  // empty: any
        QString pattern;
        QJsonObject answer;
        int times = 1;  // -1: for ever
    };

    Reply dispatch(const Incoming &request);
    std::optional<Reply> scripted(const Incoming &request);
    Reply control(const Incoming &request);
    void send(QTcpSocket *socket, const Reply &reply);
    void onWebSocket();

    std::vector<Route> routes_;
    std::vector<std::pair<QString, SocketHandler>> socketRoutes_;
    std::vector<Script> scripts_;
    QJsonArray log_;
};

void registerAccountEndpoints(Server &server);
void registerTelemetryEndpoints(Server &server);
void registerUpdateFeedEndpoints(Server &server);
// An appcast feed with one release.
QByteArray appcastFeed(const QString &version, int build, const QString &page);
void registerSpeechEndpoints(Server &server);
void registerGameEndpoints(Server &server);
void registerNoticeEndpoints(Server &server);
void registerFeedbackEndpoints(Server &server);
void registerChatEndpoints(Server &server);

}  // namespace standin
