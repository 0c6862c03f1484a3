#pragma once
// Test-only: the stand-in backend (tests/support/standin_backend) started for one test on a free
// loopback port, the application pointed at it through "config.json" in the test's temporary
// HOME, and the control calls tests make: scripts, the request log, accounts, QR authorisation.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <memory>

namespace testsupport {

// One logged request, as the stand-in received it.
struct LoggedRequest {
    QString method;
    QString path;     // percent-decoded
    QString rawPath;  // as sent
    QString query;
    QJsonObject headers;  // names in lower case
    QString body;         // empty when the body was not UTF-8 (see bodyBase64)
    QByteArray rawBody;

    bool hasHeader(const char *name) const { return headers.contains(QLatin1String(name)); }
    QString header(const char *name) const { return headers.value(QLatin1String(name)).toString(); }
    QJsonObject json() const;
};

class StandinBackend {
public:
    // Starts the program and waits until it listens; fails the test (throws) when it cannot.
    StandinBackend();
    ~StandinBackend();
    StandinBackend(const StandinBackend &) = delete;
    StandinBackend &operator=(const StandinBackend &) = delete;

    quint16 port() const { return port_; }
    QString baseUrl() const;

    // Points the application at this stand-in (pointApplicationAt), so every client of the process,
    // the update check too, talks to it.
    void pointApplicationHere() const;

    // The next `times` requests (-1: all) to the path (a trailing "*" matches a prefix; method
    // empty: any) get this answer instead of the stand-in's own: {"status", "json" | "body" |
    // "bodyBase64", "headers", "delayMs", "chunks", "chunkDelayMs", "silent", "silentAfterHead",
    // "abortAfterHead", "close"}.
    void script(const QString &method, const QString &path, const QJsonObject &answer, int times = 1) const;

    // Drops every script not yet used up.
    void clearScripts() const;

    QList<LoggedRequest> log() const;
    void clearLog() const;

    // Adds an account; answers its user id. `extra` may hold "nickname", "phone", "email", "avatar",
    // "gender", "birthday" and "identities" (a list of {"provider", "extNickname"}).
    qint64 addAccount(const QString &account, const QString &password, const QJsonObject &extra = {}) const;
    // Marks a QR session ("authorized" by default; the account signs in, a new one when empty).
    void authorizeQr(const QString &state, const QString &account = {}, const QString &status = "authorized") const;
    // The stand-in's accounts, QR sessions and token count.
    QJsonObject state() const;

    // A control call: the envelope's data; throws on failure.
    QJsonValue control(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const;

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

// A port on which nothing listens (bound, then released).
quint16 closedPort();

// Writes the stand-in's config.json (backend_url and update_feed_url on baseUrl) into the data
// folder of the current HOME and reloads AppConfig (any server: the stand-in, or one a test runs
// itself).
void pointApplicationAt(const QString &baseUrl);

}  // namespace testsupport
