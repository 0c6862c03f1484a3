#pragma once
// The one way the application talks to its backend. Every backend client (account, telemetry,
// language model, speech, voice-input ticket, game records, notices, feedback, support contact)
// sends through here:
//
// - each request is a bounded exchange of its own (bounded_reply.h): what it holds of an answer is
//   bounded however the threads are scheduled; cookies are never stored, redirects never followed
//   (a 3xx arrives as an ordinary response with its status);
// - the URL is AppConfig::backendUrl() + path, and only an https address or an http address of a
//   loopback host is used: anything else fails with BackendAddressError before any connection;
// - the X-Auth-Token header carries AuthService's token exactly when one is held (unless the
//   request opts out), so the token only ever travels to the configured backend;
// - the HTTP status is read before Qt's error(): a 401 or 500 is a Response whose body can be read;
// - failures without a status are TransportError, telling socket failures (refused, reset, host
//   not found, the connect limit) from time-outs, TLS failures and protocol failures;
// - bodies are decoded as strict UTF-8 (Response::text throws InvalidTextError).
//
// Limits are per request (each client sets those its behaviour needs); tests cap them all with
// ScopedLimitCaps so nothing waits for seconds.

#include "services/backend/user_facing_error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace backend {

using Millis = std::chrono::milliseconds;

// How long each phase of one request may take; an unset limit never fires.
struct Limits {
    // From the start until the request is on its way (connected, TLS done, sending begun).
    std::optional<Millis> connect;
    // From the request being sent (or, when Qt does not tell, from the start) until the response
    // head (status and headers) has arrived.
    std::optional<Millis> head;
    // After the head: the longest silence between two pieces of the body.
    std::optional<Millis> idle;
    // The whole exchange, from the start to the body's end.
    std::optional<Millis> whole;
};

enum class TokenUse { attach, omit };

// What an answer body may hold unless the endpoint says otherwise: far above any JSON answer the
// backend gives, far below what would hurt the program.
inline constexpr qint64 kDefaultMaxBody = 2 * 1024 * 1024;
// The longest line a streamed answer may send.
inline constexpr qsizetype kDefaultMaxLine = 256 * 1024;

struct Request {
    QByteArray method = "GET";
    // Begins with "/api/..."; may hold a query. Callers percent-encode what they put in it
    // (pathSegment() below).
    QString path;
    QByteArray body;
    // Set as Content-Type when not empty.
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    TokenUse token = TokenUse::attach;
    Limits limits;
    // A longer body (announced or received) fails with TransportError (Kind::protocol).
    qint64 maxBody = kDefaultMaxBody;

    // A POST with the JSON text of `body`, as UTF-8, and Content-Type "application/json".
    static Request postJson(QString path, const QJsonDocument &body, Limits limits = {});
    static Request get(QString path, Limits limits = {});
};

// A complete answer: whatever the status, the body has been read whole.
struct Response {
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The body as strict UTF-8; throws InvalidTextError on bytes that are not.
    QString text() const;
    // The first header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray &name) const;
};

// The configured address is not one the application will talk to (or does not parse).
class BackendAddressError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// A body that is not valid UTF-8.
class InvalidTextError : public UserFacingError {
public:
    InvalidTextError();
};

// A failure with no HTTP status to show for it.
class TransportError : public UserFacingError {
public:
    enum class Kind {
        socket,    // refused or reset connection, host not found, the connect limit, network down
        timeout,   // the head, idle or whole limit ran out (phase() says which)
        tls,       // TLS handshake or certificate failure
        protocol,  // the answer did not speak HTTP, or the exchange broke off in its middle
    };
    enum class Phase { none, connect, head, idle, whole };

    TransportError(Kind kind, Phase phase, QString message);

    Kind kind() const { return kind_; }
    Phase phase() const { return phase_; }

private:
    Kind kind_;
    Phase phase_;
};

// A response being read: the head is in, the body arrives piece by piece. Used for streamed
// answers (the language model's "data:" lines); send() builds on it.
class ResponseStream {
public:
    ~ResponseStream();
    ResponseStream(const ResponseStream &) = delete;
    ResponseStream &operator=(const ResponseStream &) = delete;

    // Sends the request and waits for the response head. Throws BackendAddressError or
    // TransportError; any status (401, 500, 302) is a stream whose body can be read.
    static QCoro::Task<std::unique_ptr<ResponseStream>> open(Request request);
    // The same to an address outside the backend, checked by the caller (a public fetch): the
    // request's path and token are not used.
    static QCoro::Task<std::unique_ptr<ResponseStream>> openAddress(QUrl url, Request request);

    int status() const;
    QByteArray header(const QByteArray &name) const;
    QList<std::pair<QByteArray, QByteArray>> headers() const;

    // The next line without its "\n" (and a "\r" before it), a last line without a line end, or
    // none at the end of the body. Throws TransportError (idle or whole limit, broken stream, a
    // line longer than maxLine, the body beyond the request's maxBody).
    QCoro::Task<std::optional<QByteArray>> nextLine(qsizetype maxLine = kDefaultMaxLine);
    // The rest of the body.
    QCoro::Task<QByteArray> readAll();

    // Stops reading and drops the connection; later reads answer the end.
    void abort();

private:
    struct State;
    explicit ResponseStream(std::unique_ptr<State> state);
    static QCoro::Task<std::unique_ptr<ResponseStream>> start(QUrl url, Request request);
    QCoro::Task<> waitForMore();
    std::unique_ptr<State> state_;
};

// Sends a request and reads the whole answer.
QCoro::Task<Response> send(Request request);

// send(), where a connection that cannot be made (refused, reset, silent: Kind::socket or
// Kind::timeout) reads as the network's fault: it fails with Failure(networkPrefix + its text).
// TLS and protocol failures reach the caller as they are.
template <typename Failure>
QCoro::Task<Response> sendOrNetworkFailure(Request request, QString networkPrefix)
{
    std::optional<Failure> failure;
    try {
        co_return co_await send(std::move(request));
    } catch (const TransportError &error) {
        if (error.kind() != TransportError::Kind::socket && error.kind() != TransportError::Kind::timeout)
            throw;
        failure.emplace(networkPrefix + error.message());
    }
    throw *failure;
}

// The URL a path is sent to: AppConfig::backendUrl() + path, checked. Throws BackendAddressError.
QUrl urlFor(const QString &path);
// Whether a base address may be used: https, or http to a loopback host.
bool isAllowedBase(const QUrl &base);
// The text percent-encoded for one path segment ("/" and "?" included).
QString pathSegment(const QString &text);

// The limits as they apply now: each cut to its phase's cap while a ScopedLimitCaps lives. For
// fetches outside this layer (public_fetch.h) that keep limits of their own.
Limits appliedLimits(const Limits &limits);

// Test-only: while alive, every limit a request sets is cut to at most the cap of its phase.
class ScopedLimitCaps {
public:
    explicit ScopedLimitCaps(Limits caps);
    ~ScopedLimitCaps();
    ScopedLimitCaps(const ScopedLimitCaps &) = delete;
    ScopedLimitCaps &operator=(const ScopedLimitCaps &) = delete;

private:
    Limits previous_;
};

}  // namespace backend
