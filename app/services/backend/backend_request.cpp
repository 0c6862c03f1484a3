#include "services/backend/backend_request.h"

#include "services/account/auth_service.h"
#include "services/backend/bounded_reply.h"
#include "services/config/app_config.h"
#include "toolkit/process_reset.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace backend {

namespace {

Limits limitCaps;
[[maybe_unused]] const bool limitCapsResets = toolkit::onProcessReset("backend limit caps", [] { limitCaps = {}; });

// What the reply may hold ahead of its reader: beyond it, the connection waits (the server's
// sending stalls) until this thread has taken what came.
constexpr qint64 kReadStep = 64 * 1024;

std::optional<Millis> capped(std::optional<Millis> limit, std::optional<Millis> cap)
{
    if (limit && cap)
        return std::min(*limit, *cap);
    return limit;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// With a status in hand, Qt's error mostly restates it (400 reads as an invalid operation, 500 as
// a server error); only failures of the connection itself or of the HTTP framing mean the body
// broke off.
bool brokeOff(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 1 && code <= 99) || error == QNetworkReply::ProtocolFailure
           || error == QNetworkReply::ProtocolUnknownError;
}

TransportError failureOf(QNetworkReply::NetworkError error, const QString &qtText)
{
    using Kind = TransportError::Kind;
    using Phase = TransportError::Phase;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return TransportError(Kind::socket, Phase::none, QStringLiteral("连接被拒绝"));
    case QNetworkReply::RemoteHostClosedError:
        return TransportError(Kind::socket, Phase::none, QStringLiteral("连接被服务器关闭"));
    case QNetworkReply::HostNotFoundError:
        return TransportError(Kind::socket, Phase::none, QStringLiteral("找不到服务器"));
    case QNetworkReply::TimeoutError:
        return TransportError(Kind::socket, Phase::connect, QStringLiteral("连接超时"));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return TransportError(Kind::socket, Phase::none, QStringLiteral("网络不可用"));
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError(Kind::tls, Phase::none, QStringLiteral("安全连接（TLS）失败：") + qtText);
    default:
        break;
    }
    const int code = int(error);
    if (code >= 101 && code <= 199)
        return TransportError(Kind::socket, Phase::none, QStringLiteral("代理服务器连接失败"));
    return TransportError(Kind::protocol, Phase::none, QStringLiteral("服务器的回应无法识别（HTTP 协议错误）"));
}

TransportError bodyTooLarge()
{
    return TransportError(TransportError::Kind::protocol, TransportError::Phase::none,
                          QStringLiteral("服务器的回应过大"));
}

TransportError lineTooLong()
{
    return TransportError(TransportError::Kind::protocol, TransportError::Phase::none,
                          QStringLiteral("服务器发送的一行过长"));
}

TransportError timeoutOf(TransportError::Phase phase)
{
    using Kind = TransportError::Kind;
    using Phase = TransportError::Phase;
    switch (phase) {
    case Phase::connect:
        return TransportError(Kind::socket, phase, QStringLiteral("连接超时"));
    case Phase::head:
        return TransportError(Kind::timeout, phase, QStringLiteral("等待服务器响应超时"));
    case Phase::idle:
        return TransportError(Kind::timeout, phase, QStringLiteral("服务器长时间没有继续发送"));
    default:
        return TransportError(Kind::timeout, Phase::whole, QStringLiteral("请求超时"));
    }
}

}  // namespace

// Follows one reply: what has arrived, which limit ran out. The one coroutine reading the reply
// waits in wait() and is woken, through the event loop, after every step.
class ReplyWatcher : public QObject {
    Q_OBJECT
public:
    ReplyWatcher(QNetworkReply *reply, const Limits &limits, qint64 maxBody)
        : reply_(reply), limits_(limits), maxBody_(maxBody)
    {
        for (QTimer *timer : {&connectTimer_, &headTimer_, &idleTimer_, &wholeTimer_})
            timer->setSingleShot(true);
        arm(connectTimer_, limits_.connect, TransportError::Phase::connect);
        arm(headTimer_, limits_.head, TransportError::Phase::head);
        arm(idleTimer_, limits_.idle, TransportError::Phase::idle);
        arm(wholeTimer_, limits_.whole, TransportError::Phase::whole);

        connect(reply, &QNetworkReply::requestSent, this, &ReplyWatcher::onSent);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0)
                onSent();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatcher::onHead);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyWatcher::onData);
        connect(reply, &QNetworkReply::finished, this, &ReplyWatcher::onFinished);

        if (limits_.connect)
            connectTimer_.start(*limits_.connect);
        // Counted from the start too: Qt does not always say when a request without a body went out.
        if (limits_.head)
            headTimer_.start(*limits_.head);
        if (limits_.whole)
            wholeTimer_.start(*limits_.whole);
    }

    ~ReplyWatcher() override { release(); }

    // Drops the connection when the exchange is not over; the reply goes with the event loop.
    void release()
    {
        if (!reply_)
            return;
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        QObject::disconnect(reply, nullptr, this, nullptr);
        for (QTimer *timer : {&connectTimer_, &headTimer_, &idleTimer_, &wholeTimer_})
            timer->stop();
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }

    void abortByCaller()
    {
        abortedByCaller_ = true;
        if (reply_ && !reply_->isFinished())
            reply_->abort();
    }

    int status() const { return status_; }
    bool hasHead() const { return status_ > 0; }
    bool finished() const { return finished_; }
    std::optional<TransportError::Phase> timedOut() const { return timedOut_; }
    bool abortedByCaller() const { return abortedByCaller_; }
    bool tooLarge() const { return tooLarge_; }
    QNetworkReply::NetworkError error() const { return error_; }
    const QString &errorText() const { return errorText_; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return headers_; }

    // What has arrived and not been handed out yet.
    qsizetype unread() const { return buffer_.size() - start_; }
    // The next line, without its "\n", when a whole one has arrived. Each byte is searched once and
    // a line is copied once: a backlog of many short lines costs what it holds, not its square.
    std::optional<QByteArray> takeLine()
    {
        const qsizetype end = buffer_.indexOf('\n', std::max(start_, scanned_));
        if (end < 0) {
            scanned_ = buffer_.size();
            return std::nullopt;
        }
        QByteArray line = buffer_.mid(start_, end - start_);
        start_ = end + 1;
        if (start_ == buffer_.size())
            clearBuffer();
        return line;
    }
    // All that has arrived and not been handed out.
    QByteArray takeAll()
    {
        QByteArray rest = start_ == 0 ? std::exchange(buffer_, QByteArray()) : buffer_.mid(start_);
        clearBuffer();
        return rest;
    }

    // Suspends the reader until the next step of the exchange.
    struct Wait {
        ReplyWatcher *watcher;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) noexcept { watcher->reader_ = reader; }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{this}; }

private:
    // Resumed from a queued call, never inside the reply's own signal: the reader may drop the
    // reply. A posted wake dies with the watcher; several steps before it runs wake once.
    void changed()
    {
        if (wakePosted_)
            return;
        wakePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                wakePosted_ = false;
                if (std::coroutine_handle<> reader = std::exchange(reader_, nullptr))
                    reader.resume();
            },
            Qt::QueuedConnection);
    }

    void arm(QTimer &timer, const std::optional<Millis> &, TransportError::Phase phase)
    {
        connect(&timer, &QTimer::timeout, this, [this, phase] {
            timedOut_ = phase;
            if (reply_ && !reply_->isFinished())
                reply_->abort();  // emits finished
            changed();
        });
    }

    void onSent()
    {
        if (sent_)
            return;
        sent_ = true;
        connectTimer_.stop();
        if (limits_.head && !hasHead())
            headTimer_.start(*limits_.head);
        changed();
    }

    void readHead()
    {
        if (hasHead() || !reply_)
            return;
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid() || code.toInt() <= 0)
            return;
        status_ = code.toInt();
        headers_ = reply_->rawHeaderPairs();
        // A body announced larger than the cap is refused before it is read.
        bool known = false;
        const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBody_)
            refuseBody();
        sent_ = true;
        connectTimer_.stop();
        headTimer_.stop();
        if (limits_.idle)
            idleTimer_.start(*limits_.idle);
    }

    void onHead()
    {
        readHead();
        changed();
    }

    void onData()
    {
        readHead();
        take();
        if (limits_.idle && hasHead())
            idleTimer_.start(*limits_.idle);
        changed();
    }

    void onFinished()
    {
        readHead();
        take();
        finished_ = true;
        error_ = reply_->error();
        errorText_ = reply_->errorString();
        for (QTimer *timer : {&connectTimer_, &headTimer_, &idleTimer_, &wholeTimer_})
            timer->stop();
        changed();
    }

    // Moves what has arrived into the buffer, within the cap on the whole body. A reply ended by a
    // limit or by the caller is aborted, and so closed: nothing of it is left to read.
    void take()
    {
        if (!reply_ || tooLarge_ || !reply_->isOpen())
            return;
        const QByteArray piece = reply_->readAll();
        received_ += piece.size();
        if (received_ > maxBody_) {
            refuseBody();
            return;
        }
        // What was handed out goes once it is the larger part: each byte is moved a bounded number
        // of times.
        if (start_ > 0 && start_ >= buffer_.size() - start_) {
            buffer_.remove(0, start_);
            scanned_ = std::max<qsizetype>(0, scanned_ - start_);
            start_ = 0;
        }
        buffer_ += piece;
    }

    // Ends the transfer at once: the connection is closed, nothing more arrives.
    void refuseBody()
    {
        tooLarge_ = true;
        clearBuffer();
        if (reply_ && !reply_->isFinished())
            reply_->abort();
    }

    void clearBuffer()
    {
        buffer_.clear();
        start_ = 0;
        scanned_ = 0;
    }

    QNetworkReply *reply_;
    Limits limits_;
    qint64 maxBody_;
    qint64 received_ = 0;
    // buffer_ from start_ on is what has not been handed out; up to scanned_ it holds no line end.
    qsizetype start_ = 0;
    qsizetype scanned_ = 0;
    bool tooLarge_ = false;
    QTimer connectTimer_, headTimer_, idleTimer_, wholeTimer_;
    bool sent_ = false;
    bool finished_ = false;
    bool abortedByCaller_ = false;
    int status_ = 0;
    std::optional<TransportError::Phase> timedOut_;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QString errorText_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray buffer_;
    std::coroutine_handle<> reader_;
    bool wakePosted_ = false;
};

struct ResponseStream::State {
    // Deleted with the event loop: a waiter may be resumed from inside one of its signals.
    QPointer<ReplyWatcher> watcher;
};

TransportError::TransportError(Kind kind, Phase phase, QString message)
    : UserFacingError(std::move(message)), kind_(kind), phase_(phase)
{}

InvalidTextError::InvalidTextError() : UserFacingError(QStringLiteral("服务器返回的内容不是有效的 UTF-8 文本")) {}

Request Request::postJson(QString path, const QJsonDocument &body, Limits limits)
{
    Request request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = body.toJson(QJsonDocument::Compact);
    request.contentType = "application/json";
    request.limits = limits;
    return request;
}

Request Request::get(QString path, Limits limits)
{
    Request request;
    request.path = std::move(path);
    request.limits = limits;
    return request;
}

namespace {

QByteArray findHeader(const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

}  // namespace

QString Response::text() const
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(body);
    if (decoder.hasError())
        throw InvalidTextError();
    return decoded;
}

QByteArray Response::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

bool isAllowedBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(base.host()));
}

QUrl urlFor(const QString &path)
{
    const QString base = AppConfig::backendUrl();
    const QUrl baseUrl(base, QUrl::StrictMode);
    if (!baseUrl.isValid())
        throw BackendAddressError(QStringLiteral("后端地址无法解析"));
    if (!isAllowedBase(baseUrl))
        throw BackendAddressError(QStringLiteral("后端地址不可用：只能使用 https 地址，或本机的 http 地址"));
    QUrl url(base + path, QUrl::StrictMode);
    // The path may not move the request to another host (a path is always ours, but cheap to hold).
    if (!url.isValid() || url.scheme() != baseUrl.scheme() || url.host() != baseUrl.host()
        || url.port() != baseUrl.port() || !url.userInfo().isEmpty())
        throw BackendAddressError(QStringLiteral("后端地址无法解析"));
    return url;
}

QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

ResponseStream::ResponseStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

ResponseStream::~ResponseStream()
{
    if (ReplyWatcher *watcher = state_->watcher) {
        watcher->release();
        watcher->deleteLater();
    }
}

QCoro::Task<std::unique_ptr<ResponseStream>> ResponseStream::open(Request request)
{
    // The configured backend: no request leaves before config.json has been read.
    co_await AppConfig::load();
    const QUrl url = urlFor(request.path);
    if (request.token == TokenUse::attach) {
        const auto &token = AuthService::instance().token();
        if (token && !token->isEmpty())
            request.headers.append({"X-Auth-Token", token->toUtf8()});
    }
    co_return co_await start(url, std::move(request));
}

QCoro::Task<std::unique_ptr<ResponseStream>> ResponseStream::openAddress(QUrl url, Request request)
{
    co_return co_await start(std::move(url), std::move(request));
}

QCoro::Task<std::unique_ptr<ResponseStream>> ResponseStream::start(QUrl url, Request request)
{
    QNetworkRequest outgoing(url);
    if (!request.contentType.isEmpty())
        outgoing.setRawHeader("Content-Type", request.contentType);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    QNetworkReply *reply = startBoundedRequest(outgoing, request.method, request.body);
    // Nothing is read before this thread is back in its event loop: the bound is in force from the
    // first byte. A body's cap below the step is all the reply needs to hold.
    reply->setReadBufferSize(std::clamp<qint64>(request.maxBody, 1, kReadStep));
    auto state = std::make_unique<State>();
    state->watcher = new ReplyWatcher(reply, appliedLimits(request.limits), request.maxBody);
    std::unique_ptr<ResponseStream> stream(new ResponseStream(std::move(state)));

    ReplyWatcher *watcher = stream->state_->watcher;
    while (!watcher->hasHead() && !watcher->finished())
        co_await watcher->wait();
    if (!watcher->hasHead()) {
        if (watcher->tooLarge())
            throw bodyTooLarge();
        if (watcher->timedOut())
            throw timeoutOf(*watcher->timedOut());
        throw failureOf(watcher->error(), watcher->errorText());
    }
    co_return stream;
}

int ResponseStream::status() const
{
    return state_->watcher ? state_->watcher->status() : 0;
}

QByteArray ResponseStream::header(const QByteArray &name) const
{
    return findHeader(headers(), name);
}

QList<std::pair<QByteArray, QByteArray>> ResponseStream::headers() const
{
    return state_->watcher ? state_->watcher->headers() : QList<std::pair<QByteArray, QByteArray>>();
}

void ResponseStream::abort()
{
    if (ReplyWatcher *watcher = state_->watcher)
        watcher->abortByCaller();
}

// Waits for the next step of the exchange; throws when it ended in a failure.
QCoro::Task<> ResponseStream::waitForMore()
{
    ReplyWatcher *watcher = state_->watcher;
    if (!watcher->finished())
        co_await watcher->wait();
}

namespace {

// After the body's end: whether the exchange broke off, and how to tell it.
void throwIfBroken(ReplyWatcher &watcher)
{
    if (watcher.tooLarge())
        throw bodyTooLarge();
    if (watcher.abortedByCaller())
        return;
    if (watcher.timedOut())
        throw timeoutOf(*watcher.timedOut());
    const QNetworkReply::NetworkError error = watcher.error();
    if (!brokeOff(error))
        return;
    throw TransportError(TransportError::Kind::protocol, TransportError::Phase::none,
                         QStringLiteral("回应在传输中途中断"));
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> ResponseStream::nextLine(qsizetype maxLine)
{
    ReplyWatcher *watcher = state_->watcher;
    for (;;) {
        if (std::optional<QByteArray> line = watcher->takeLine()) {
            if (line->endsWith('\r'))
                line->chop(1);
            if (line->size() > maxLine)
                throw lineTooLong();
            co_return line;
        }
        if (watcher->unread() > maxLine) {
            abort();
            throw lineTooLong();
        }
        if (watcher->finished()) {
            throwIfBroken(*watcher);
            if (watcher->unread() == 0)
                co_return std::nullopt;
            co_return watcher->takeAll();
        }
        co_await waitForMore();
    }
}

QCoro::Task<QByteArray> ResponseStream::readAll()
{
    ReplyWatcher *watcher = state_->watcher;
    while (!watcher->finished())
        co_await waitForMore();
    throwIfBroken(*watcher);
    co_return watcher->takeAll();
}

QCoro::Task<Response> send(Request request)
{
    std::unique_ptr<ResponseStream> stream = co_await ResponseStream::open(std::move(request));
    Response response;
    response.status = stream->status();
    response.headers = stream->headers();
    response.body = co_await stream->readAll();
    co_return response;
}

Limits appliedLimits(const Limits &limits)
{
    return Limits{capped(limits.connect, limitCaps.connect), capped(limits.head, limitCaps.head),
                  capped(limits.idle, limitCaps.idle), capped(limits.whole, limitCaps.whole)};
}

ScopedLimitCaps::ScopedLimitCaps(Limits caps) : previous_(limitCaps)
{
    limitCaps = caps;
}

ScopedLimitCaps::~ScopedLimitCaps()
{
    limitCaps = previous_;
}

}  // namespace backend

#include "backend_request.moc"
