#include "services/backend/public_fetch.h"

#include "services/backend/backend_request.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// At most 15 s of silence, and a minute for the whole exchange: a server that trickles a byte now
// and then never holds a fetch longer.
const backend::Limits kPublicLimits{std::nullopt, std::nullopt, 15s, 60s};
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// The most pixels a picture of a format that cannot decode smaller is decoded with (64 MB).
constexpr qint64 kMaxDecodedPixels = 4096 * 4096;
// What a status check may take of a body it never reads.
constexpr qint64 kStatusOnlyBody = 64 * 1024;

std::runtime_error failure(const QString &reason)
{
    return std::runtime_error(reason.toStdString());
}

// The address checked, and a GET of it without credentials, redirects or an endless wait.
QUrl publicAddress(const QString &url)
{
    QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw failure(QStringLiteral("只能访问 http 或 https 地址"));
    return address;
}

backend::Request publicGet(qint64 maxBody)
{
    backend::Request request = backend::Request::get(QString(), kPublicLimits);
    request.token = backend::TokenUse::omit;
    request.maxBody = maxBody;
    return request;
}

// Why an exchange failed, as a fetch says it: the whole limit as a download that took too long.
QString reasonOf(const backend::TransportError &error)
{
    if (error.phase() == backend::TransportError::Phase::whole)
        return QStringLiteral("下载超时");
    return error.message();
}

}  // namespace

QCoro::Task<QByteArray> fetchPublicUrl(QString url, qint64 maxBytes)
{
    const QUrl address = publicAddress(url);
    std::optional<QString> reason;
    try {
        const std::unique_ptr<backend::ResponseStream> stream =
            co_await backend::ResponseStream::openAddress(address, publicGet(maxBytes));
        if (stream->status() == 200)
            co_return co_await stream->readAll();
        reason = QStringLiteral("HTTP %1").arg(stream->status());
    } catch (const backend::TransportError &error) {
        reason = reasonOf(error);
    }
    throw failure(*reason);
}

QCoro::Task<int> publicUrlStatus(QString url)
{
    const QUrl address = publicAddress(url);
    std::optional<QString> reason;
    try {
        // Only the status is wanted: the connection goes with the stream, its body unread.
        const std::unique_ptr<backend::ResponseStream> stream =
            co_await backend::ResponseStream::openAddress(address, publicGet(kStatusOnlyBody));
        co_return stream->status();
    } catch (const backend::TransportError &error) {
        reason = reasonOf(error);
    }
    throw failure(*reason);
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
