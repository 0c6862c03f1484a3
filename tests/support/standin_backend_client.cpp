#include "standin_backend_client.h"

#include "run_task.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "standin_backend/standin_backend_config.h"
#include "toolkit/app_scoped.h"

#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

#include <stdexcept>

namespace testsupport {

// Parses the text body, which is empty when the log holds the bytes as base64; the result is an
// empty object then.
QJsonObject LoggedRequest::json() const
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

StandinBackend::StandinBackend() : process_(std::make_unique<QProcess>())
{
    // Errors of the child show up in the test's own error output, while standard output stays
    // readable here for the port line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(QUORVEL_STANDIN_BACKEND), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("the stand-in backend did not start");
    QByteArray seen;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // canReadLine() comes first because a line already buffered brings no new readyRead, and
        // waiting for one could use up the deadline.
        if (process_->canReadLine() || process_->waitForReadyRead(int(deadline.remainingTime()))) {
            while (process_->canReadLine()) {
                const QByteArray line = process_->readLine().trimmed();
                // "PORT 49152" gives 49152. Lines before it are collected only for the error
                // message below.
                if (line.startsWith("PORT ")) {
                    port_ = quint16(line.mid(5).toUInt());
                    return;
                }
                seen += line + '\n';
            }
        } else if (process_->state() != QProcess::Running) {
            // A wait can also fail while the child is still running, and then the loop goes on;
            // only a child that has ended cuts the 20 seconds short.
            break;
        }
    }
    throw std::runtime_error("the stand-in backend did not report its port: " + seen.toStdString());
}

StandinBackend::~StandinBackend()
{
    // Waiting after the kill lets the process end before its QProcess is destroyed.
    process_->kill();
    process_->waitForFinished(5000);
}

QString StandinBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

void StandinBackend::pointApplicationHere() const
{
    pointApplicationAt(baseUrl());
}

void pointApplicationAt(const QString &baseUrl)
{
    // Replaces the whole config.json, keeping none of its earlier settings. close() flushes the
    // buffer, so it must come before the configuration is reset and loaded again.
    QFile file(runTask(AppPaths::file(QStringLiteral("config.json"))));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write config.json");
    file.write(QJsonDocument(standinConfig(baseUrl)).toJson());
    file.close();
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
}

QJsonValue StandinBackend::control(const QByteArray &method, const QString &path, const QJsonObject &body) const
{
    // Its own manager: control calls never pass through the application's request layer.
    QNetworkAccessManager *manager = &toolkit::appScoped([] { return new QNetworkAccessManager; });
    QNetworkRequest request(QUrl(baseUrl() + QStringLiteral("/__standin/") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The coroutine refers to the locals around it and to the lambda itself. Both live until
    // runTask below has returned its result.
    auto call = [&]() -> QCoro::Task<QByteArray> {
        std::unique_ptr<QNetworkReply> reply(manager->sendCustomRequest(request, method, payload));
        co_await reply.get();
        // Qt reports HTTP statuses of 400 and above as errors, so a refused control call, such as
        // an unknown QR state, ends as an exception with the server's answer in its text.
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error("stand-in control call failed: " + reply->readAll().toStdString());
        co_return reply->readAll();
    };
    const QByteArray answer = runTask(call());
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("data"));
}

// An empty method matches any, and a path ending in "*" is a prefix. Scripts add up and the oldest
// match answers first, so clear them before replacing one that is still active.
void StandinBackend::script(const QString &method, const QString &path, const QJsonObject &answer, int times) const
{
    control("POST", QStringLiteral("script"),
            QJsonObject{{QStringLiteral("method"), method},
                        {QStringLiteral("path"), path},
                        {QStringLiteral("answer"), answer},
                        {QStringLiteral("times"), times}});
}

void StandinBackend::clearScripts() const
{
    control("DELETE", QStringLiteral("script"));
}

QList<LoggedRequest> StandinBackend::log() const
{
    QList<LoggedRequest> requests;
    for (const QJsonValue &value : control("GET", QStringLiteral("log")).toArray()) {
        const QJsonObject entry = value.toObject();
        LoggedRequest request;
        request.method = entry.value(QStringLiteral("method")).toString();
        request.path = entry.value(QStringLiteral("path")).toString();
        request.rawPath = entry.value(QStringLiteral("rawPath")).toString();
        request.query = entry.value(QStringLiteral("query")).toString();
        request.headers = entry.value(QStringLiteral("headers")).toObject();
        request.body = entry.value(QStringLiteral("body")).toString();
        // rawBody holds the exact bytes for a body that is not UTF-8, where body stays empty. For
        // text it is encoded again from body.
        request.rawBody = entry.contains(QStringLiteral("bodyBase64"))
                              ? QByteArray::fromBase64(entry.value(QStringLiteral("bodyBase64")).toString().toLatin1())
                              : request.body.toUtf8();
        requests.append(request);
    }
    return requests;
}

void StandinBackend::clearLog() const
{
    control("DELETE", QStringLiteral("log"));
}

qint64 StandinBackend::addAccount(const QString &account, const QString &password, const QJsonObject &extra) const
{
    // The two arguments are inserted last, so they win over equal keys in extra. A "userId" in
    // extra chooses the id; otherwise the server assigns one.
    QJsonObject body = extra;
    body.insert(QStringLiteral("account"), account);
    body.insert(QStringLiteral("password"), password);
    return control("POST", QStringLiteral("account"), body).toObject().value(QStringLiteral("userId")).toInteger();
}

// The state must belong to an existing session, or control throws on the 404. The account matters
// only for a sign-in session with the status "authorized".
void StandinBackend::authorizeQr(const QString &state, const QString &account, const QString &status) const
{
    control("POST", QStringLiteral("qr/authorize"),
            QJsonObject{{QStringLiteral("state"), state},
                        {QStringLiteral("account"), account},
                        {QStringLiteral("status"), status}});
}

QJsonObject StandinBackend::state() const
{
    return control("GET", QStringLiteral("state")).toObject();
}

// Listening on port 0 makes the system pick a free port, and the server gives it up on return.
// Connections to it are refused as long as no other program takes it, so use it right away.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace testsupport
