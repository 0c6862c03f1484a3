#include "services/backend/public_fetch.h"

#include "services/backend/backend_request.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// At most 15 s of silence, and a minute for the whole exchange: a server that trickles a byte now
// and then never holds a fetch longer.
const backend::Limits kPublicLimits{std::nullopt, std::nullopt, 15s, 60s};
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// The most pixels a picture of a format that cannot decode smaller is decoded with (64 MB).
constexpr qint64 kMaxDecodedPixels = 4096 * 4096;
// What the network thread may hold beyond a body's cap, so that going past the cap is seen.
constexpr qint64 kReadAhead = 64 * 1024;

std::runtime_error failure(const QString &reason)
{
    return std::runtime_error(reason.toStdString());
}

using Reply = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

struct PublicGet {
    Reply reply;
    // Set when the whole limit ended the exchange.
    std::shared_ptr<bool> timedOut;
};

// A GET of a public address without credentials, redirects or an endless wait.
PublicGet getPublic(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw failure(QStringLiteral("只能访问 http 或 https 地址"));
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Over HTTP/2 Qt 6.4 reads on whatever the read buffer holds (backend_request.cpp says more).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const backend::Limits limits = backend::appliedLimits(kPublicLimits);
    request.setTransferTimeout(int(limits.idle->count()));
    PublicGet get{Reply(backend::networkManager().get(request), [](QNetworkReply *r) { r->deleteLater(); }),
                  std::make_shared<bool>(false)};
    // Dies with the reply; after the reply's end an abort does nothing and the flag goes unread.
    QTimer::singleShot(*limits.whole, get.reply.get(), [reply = get.reply.get(), timedOut = get.timedOut] {
        *timedOut = true;
        reply->abort();
    });
    return get;
}

// The reason a fetch that ended with an error failed: the whole limit, or what Qt says.
QString errorReason(const PublicGet &get)
{
    if (*get.timedOut && get.reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("下载超时");
    return get.reply->errorString();
}

int httpStatus(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace

QCoro::Task<QByteArray> fetchPublicUrl(QString url, qint64 maxBytes)
{
    const PublicGet get = getPublic(url);
    QNetworkReply *const reply = get.reply.get();
    // Qt's network thread reads ahead of this thread's checks: without a bounded buffer a fast
    // server fills memory before the first progress report arrives.
    reply->setReadBufferSize(maxBytes + kReadAhead);
    bool tooLarge = false;
    QPointer<QNetworkReply> watched(reply);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [watched, maxBytes, &tooLarge](qint64 received, qint64) {
                         if (watched && received > maxBytes) {
                             tooLarge = true;
                             watched->abort();
                         }
                     });
    co_await qCoro(reply).waitForFinished();
    if (tooLarge)
        throw failure(QStringLiteral("内容过大"));
    const int status = httpStatus(*reply);
    if (status == 0)
        throw failure(errorReason(get));
    if (status != 200)
        throw failure(QStringLiteral("HTTP %1").arg(status));
    // A body cut short (the connection lost, the idle or whole limit reached) is no answer.
    if (reply->error() != QNetworkReply::NoError)
        throw failure(errorReason(get));
    co_return reply->readAll();
}

QCoro::Task<int> publicUrlStatus(QString url)
{
    const PublicGet get = getPublic(url);
    QNetworkReply *const reply = get.reply.get();
    // Only the status is wanted: the body is never read, and the transfer ends at the head.
    reply->setReadBufferSize(kReadAhead);
    QPointer<QNetworkReply> watched(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [watched] {
        if (watched && httpStatus(*watched) != 0)
            watched->abort();
    });
    co_await qCoro(reply).waitForFinished();
    const int status = httpStatus(*reply);
    if (status == 0)
        throw failure(errorReason(get));
    co_return status;
}

std::optional<QImage> decodeShownImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file may describe a huge picture: its size is read from its head, before decoding.
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    if (size.width() > kShownImageSide || size.height() > kShownImageSide) {
        // Formats that decode to a smaller size do so without the whole picture in memory; the
        // others decode whole first, so only a picture of bounded size is taken from them.
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)
            && qint64(size.width()) * size.height() > kMaxDecodedPixels)
            return std::nullopt;
        reader.setScaledSize(size.scaled(kShownImageSide, kShownImageSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QCoro::Task<std::optional<QImage>> fetchNetworkImage(QString url)
{
    try {
        co_return decodeShownImage(co_await fetchPublicUrl(std::move(url), kMaxImageBytes));
    } catch (const std::exception &) {}
    co_return std::nullopt;
}
