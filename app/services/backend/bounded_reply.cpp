#include "services/backend/bounded_reply.h"

#include "services/backend/http_response_parser.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace backend {

namespace {

// What is taken off the connection at a time, and what the reply holds while its reader has set no
// read buffer.
constexpr qint64 kStep = 64 * 1024;

QNetworkReply::NetworkError replyErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::TemporaryNetworkFailureError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool isHeaderSafe(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n');
}

// The request as it goes on the wire.
QByteArray requestBytes(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        // A line break in a header would start a header, or a request, of its own.
        if (isHeaderSafe(name) && isHeaderSafe(value))
            out += name + ": " + value + "\r\n";
    }
    if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

class BoundedReply : public QNetworkReply {
public:
    BoundedReply(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body)
        : parser_(method == "HEAD"), outgoing_(requestBytes(request, method, body)), bodySize_(body.size())
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::CustomOperation);
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);

        const QUrl url = request.url();
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        QSslSocket *ssl = secure ? new QSslSocket(this) : nullptr;
        socket_ = ssl ? ssl : new QTcpSocket(this);
        // Before the connection exists: the socket never holds more than this of what arrives.
        socket_->setReadBufferSize(kStep);
        connect(socket_, &QIODevice::readyRead, this, [this] { pump(); });
        connect(socket_, &QAbstractSocket::disconnected, this, [this] { pump(); });
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The answer may end with the connection: what it held is read first.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                pump();
                return;
            }
            finishWith(replyErrorOf(error), socket_->errorString());
        });
        connect(socket_, &QIODevice::bytesWritten, this, [this](qint64 written) { onWritten(written); });
        const QString host = url.host();
        if (ssl) {
            connect(ssl, &QSslSocket::encrypted, this, [this] { socket_->write(outgoing_); });
            ssl->setPeerVerifyName(host);
            ssl->connectToHostEncrypted(host, quint16(url.port(443)));
        } else {
            connect(socket_, &QAbstractSocket::connected, this, [this] { socket_->write(outgoing_); });
            socket_->connectToHost(host, quint16(url.port(80)));
        }
    }

    ~BoundedReply() override
    {
        if (socket_)
            socket_->abort();
    }

    void abort() override
    {
        if (isFinished()) {
            QNetworkReply::close();
            return;
        }
        socket_->abort();
        body_.clear();
        inbound_.clear();
        QNetworkReply::close();
        finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    qint64 bytesAvailable() const override { return body_.size() + QNetworkReply::bytesAvailable(); }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        schedulePump();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (body_.isEmpty())
            return isFinished() ? -1 : 0;
        const qint64 count = std::min<qint64>(maxSize, body_.size());
        std::memcpy(data, body_.constData(), size_t(count));
        body_.remove(0, count);
        // Room again: the connection is read on once this thread is back in its event loop.
        schedulePump();
        return count;
    }

private:
    qint64 bodyCap() const { return readBufferSize() > 0 ? readBufferSize() : kStep; }

    void schedulePump()
    {
        if (pumpPosted_ || isFinished())
            return;
        pumpPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pumpPosted_ = false;
                pump();
            },
            Qt::QueuedConnection);
    }

    void onWritten(qint64 written)
    {
        written_ += written;
        const qint64 headLength = qint64(outgoing_.size()) - bodySize_;
        if (bodySize_ > 0)
            Q_EMIT uploadProgress(std::clamp<qint64>(written_ - headLength, 0, bodySize_), bodySize_);
        if (written_ == qint64(outgoing_.size()))
            Q_EMIT requestSent();
    }

    // Takes what has arrived, as far as there is room for it, and tells the reader.
    void pump()
    {
        if (isFinished() || pumping_)
            return;
        pumping_ = true;
        const bool hadHead = parser_.hasHead();
        const qsizetype had = body_.size();
        takeArrived();
        noteClosedConnection();
        pumping_ = false;

        if (!hadHead && parser_.hasHead())
            publishHead();
        if (body_.size() > had && !tellReader(body_.size() - had))
            return;  // the reader aborted
        finishAsParsed();
    }

    // Reads what has arrived into the parser while it takes it and there is room.
    void takeArrived()
    {
        for (;;) {
            if (inbound_.size() < kStep && socket_->bytesAvailable() > 0) {
                inbound_ += socket_->read(kStep - inbound_.size());
                anyReceived_ = true;
            }
            const qsizetype room = qsizetype(std::max<qint64>(0, bodyCap() - body_.size()));
            const qsizetype used = parser_.feed(inbound_, body_, room);
            inbound_.remove(0, used);
            const auto state = parser_.state();
            if (state == HttpResponseParser::State::done || state == HttpResponseParser::State::failed)
                return;
            // Nothing taken: no room, or nothing more has arrived.
            if (used == 0 && !(inbound_.isEmpty() && socket_->bytesAvailable() > 0))
                return;
        }
    }

    // A connection closed with nothing left to read ends the head or the body where it is.
    void noteClosedConnection()
    {
        const bool drained = socket_->bytesAvailable() == 0 && socket_->state() == QAbstractSocket::UnconnectedState;
        if (parser_.state() == HttpResponseParser::State::body && inbound_.isEmpty() && drained)
            parser_.closed();
        if (parser_.state() == HttpResponseParser::State::head && drained)
            parser_.closed();
    }

    // Tells the reader of `added` bytes more; false when the reader aborted meanwhile.
    bool tellReader(qsizetype added)
    {
        received_ += added;
        Q_EMIT readyRead();
        if (isFinished())
            return false;
        Q_EMIT downloadProgress(received_, header(QNetworkRequest::ContentLengthHeader).isValid()
                                               ? header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                               : -1);
        return !isFinished();
    }

    // Ends the reply once the parser has the whole answer or has failed.
    void finishAsParsed()
    {
        switch (parser_.state()) {
        case HttpResponseParser::State::done:
            finishWith(NoError, QString());
            break;
        case HttpResponseParser::State::failed:
            // Closed in the body's middle, or before a byte came: the connection's fault, not the answer's.
            if ((parser_.hasHead() || !anyReceived_) && socket_->state() == QAbstractSocket::UnconnectedState)
                finishWith(RemoteHostClosedError, QStringLiteral("Connection closed"));
            else
                finishWith(ProtocolFailure, QString::fromLatin1(parser_.failure()));
            break;
        default:
            break;
        }
    }

    void publishHead()
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, parser_.status());
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(parser_.reason()));
        // A header given more than once reads as one, its values joined (as Qt's manager has them).
        QList<QByteArray> names;
        QList<QByteArray> values;
        for (const auto &entry : parser_.headers()) {
            const QByteArray &name = entry.first;
            const QByteArray &value = entry.second;
            const auto known = std::find_if(names.begin(), names.end(), [&name](const QByteArray &seen) {
                return seen.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (known == names.end()) {
                names.append(name);
                values.append(value);
            } else {
                values[known - names.begin()] += ", " + value;
            }
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            setRawHeader(names.at(i), values.at(i));
        Q_EMIT metaDataChanged();
    }

    // Ends the exchange once: the connection goes (it serves one exchange), then the signals.
    void finishWith(NetworkError error, const QString &text)
    {
        if (isFinished())
            return;
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
        if (error != NoError)
            setError(error, text);
        setFinished(true);
        if (error != NoError)
            Q_EMIT errorOccurred(error);
        Q_EMIT readChannelFinished();
        Q_EMIT finished();
    }

    HttpResponseParser parser_;
    QByteArray outgoing_;
    qint64 bodySize_;
    QTcpSocket *socket_ = nullptr;
    qint64 written_ = 0;
    // Taken off the connection, not yet parsed (at most kStep).
    QByteArray inbound_;
    // The body, not yet read (at most bodyCap()).
    QByteArray body_;
    qint64 received_ = 0;
    bool anyReceived_ = false;
    bool pumping_ = false;
    bool pumpPosted_ = false;
};

}  // namespace

QNetworkReply *startBoundedRequest(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body)
{
    return new BoundedReply(request, method, body);
}

}  // namespace backend
