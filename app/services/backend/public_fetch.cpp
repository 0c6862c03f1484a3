#include "services/backend/public_fetch.h"

#include "services/backend/backend_request.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kTransferTimeoutMs = 15000;
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// What the network thread may hold beyond a body's cap, so that going past the cap is seen.
constexpr qint64 kReadAhead = 64 * 1024;

std::runtime_error failure(const QString &reason) { return std::runtime_error(reason.toStdString()); }

using Reply = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

// A GET of a public address without credentials, redirects or an endless wait.
Reply getPublic(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw failure(QStringLiteral("只能访问 http 或 https 地址"));
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return Reply(backend::networkManager().get(request), [](QNetworkReply *r) { r->deleteLater(); });
}

int httpStatus(const QNetworkReply &reply) { return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

}  // namespace

QCoro::Task<QByteArray> fetchPublicUrl(QString url, qint64 maxBytes)
{
    Reply reply = getPublic(url);
    // Qt's network thread reads ahead of this thread's checks: without a bounded buffer a fast
    // server fills memory before the first progress report arrives.
    reply->setReadBufferSize(maxBytes + kReadAhead);
    bool tooLarge = false;
    QPointer<QNetworkReply> watched(reply.get());
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [watched, maxBytes, &tooLarge](qint64 received, qint64) {
                         if (watched && received > maxBytes) {
                             tooLarge = true;
                             watched->abort();
                         }
                     });
    co_await qCoro(reply.get()).waitForFinished();
    if (tooLarge)
        throw failure(QStringLiteral("内容过大"));
    const int status = httpStatus(*reply);
    if (status == 0)
        throw failure(reply->errorString());
    if (status != 200)
        throw failure(QStringLiteral("HTTP %1").arg(status));
    // A body cut short (the connection lost, the idle limit reached) is no answer.
    if (reply->error() != QNetworkReply::NoError)
        throw failure(reply->errorString());
    co_return reply->readAll();
}

QCoro::Task<int> publicUrlStatus(QString url)
{
    Reply reply = getPublic(url);
    // Only the status is wanted: the body is never read, and the transfer ends at the head.
    reply->setReadBufferSize(kReadAhead);
    QPointer<QNetworkReply> watched(reply.get());
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [watched] {
        if (watched && httpStatus(*watched) != 0)
            watched->abort();
    });
    co_await qCoro(reply.get()).waitForFinished();
    const int status = httpStatus(*reply);
    if (status == 0)
        throw failure(reply->errorString());
    co_return status;
}

QCoro::Task<std::optional<QImage>> fetchNetworkImage(QString url)
{
    try {
        QImage image;
        if (image.loadFromData(co_await fetchPublicUrl(std::move(url), kMaxImageBytes)))
            co_return image;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}
