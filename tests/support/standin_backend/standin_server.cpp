/*
 * Plays a backend over HTTP and WebSocket from tables held in memory. handleRequest leaves
 * WebSocket upgrades to onWebSocket and hands control requests to control. Other requests are
 * logged first, then answered by the first matching script or, failing that, by dispatch through
 * the registered routes. Whichever way is taken yields a Reply, and send writes it to the socket
 * as raw HTTP, with its delays, hangs and drops. The control calls and the endpoint handlers work
 * on the same accounts, tokens and QR sessions, so what one changes the other sees on the next
 * request.
 */
#include "standin_server.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

namespace standin {

namespace {

// Routes and scripts compare their method with these bytes exactly, so they must use upper case. A
// method not listed is still logged and looked up, as "UNKNOWN".
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

bool matches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.chopped(1));
    return pattern == path;
}

// The phrase only fills the status line, so a status not listed is still sent with its own number:
// 503 goes out as "503 Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Bodies are logged as text when they are UTF-8, otherwise as base64 under "bodyBase64".
void putBody(QJsonObject &entry, const QByteArray &body)
{
    // Stateless makes a sequence cut off at the end of the body count as an error. A decoder with
    // state would wait for the rest and report nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion runs when its result becomes a QString, so this must come
    // before hasError() is asked.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        entry.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(body.toBase64()));
    else
        entry.insert(QStringLiteral("body"), text);
}

// One chunk of a chunked body every chunkDelayMs, then the end (or the scripted hang or drop).
void sendChunks(QPointer<QTcpSocket> target, Reply reply, QList<QByteArray> pieces, int index)
{
    // The socket can be destroyed between two chunks; the QPointer is null then and the sequence
    // stops.
    if (!target)
        return;
    if (index < pieces.size()) {
        const QByteArray &piece = pieces[index];
        // The size goes out in hexadecimal, so a piece of 26 bytes starts with "1a". Pieces must
        // not be empty: a size of 0 is the end mark of a chunked body.
        target->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        target->flush();
        // The next step runs from the event loop, so other requests are served in between. With
        // the socket as context, the timer dies with it. The step after the last piece waits for
        // the delay too, and then chooses the ending below.
        QTimer::singleShot(reply.chunkDelayMs, target,
                           [target, reply, pieces, index] { sendChunks(target, reply, pieces, index + 1); });
        return;
    }
    // The endings exclude each other in this order: the filler wins over an abort, and an abort
    // over a hang.
    if (!reply.endlessFiller.isEmpty()) {
        const QByteArray chunk =
            QByteArray::number(reply.endlessFiller.size(), 16) + "\r\n" + reply.endlessFiller + "\r\n";
        // Each drained write triggers the next one. Waiting for bytesToWrite() to reach 0 keeps no
        // more than one filler chunk in the buffer when the client reads slowly. The connection
        // ends with the socket.
        QObject::connect(target, &QTcpSocket::bytesWritten, target, [target, chunk] {
            if (target && target->bytesToWrite() == 0)
                target->write(chunk);
        });
        // The first write sets the loop going, as bytesWritten needs something to be written.
        target->write(chunk);
    } else if (reply.abortAfterHead) {
        // abort() discards what is still buffered, so the head and the pieces are pushed out
        // first.
        target->flush();
        target->abort();
    } else if (!reply.silentAfterHead) {
        // The zero-size chunk completes the body. With silentAfterHead it is left out, and the
        // client goes on waiting.
        target->write("0\r\n\r\n");
    }
}

}  // namespace

// Returns the first match when a header is repeated, and an empty array when it is absent, so a
// missing header and an empty one look the same.
QByteArray Incoming::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

QJsonObject Incoming::json() const
{
    return QJsonDocument::fromJson(body).object();
}

Reply Reply::ok(const QJsonValue &data)
{
    QJsonObject envelope{{QStringLiteral("status"), 200},
                         {QStringLiteral("code"), QStringLiteral("20000")},
                         {QStringLiteral("message"), QStringLiteral("ok")}};
    // The default argument is JSON null, not undefined, so a plain ok() still carries "data":null.
    // Only an undefined value leaves the key out.
    if (!data.isUndefined())
        envelope.insert(QStringLiteral("data"), data);
    Reply reply;
    reply.body = compact(envelope);
    return reply;
}

// The status is used twice, on the HTTP status line and in the body. Unlike ok(), the envelope has
// neither "code" nor "data".
Reply Reply::fail(int status, const QString &message)
{
    Reply reply;
    reply.status = status;
    reply.body = compact(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}});
    return reply;
}

Reply Reply::fromScript(const QJsonObject &script)
{
    Reply reply;
    reply.status = script.value(QStringLiteral("status")).toInt(200);
    // The first key present decides the body: "json", then "bodyBase64", then "body". The detour
    // through QVariant lets "json" be an object or an array.
    if (script.contains(QStringLiteral("json")))
        reply.body =
            QJsonDocument::fromVariant(script.value(QStringLiteral("json")).toVariant()).toJson(QJsonDocument::Compact);
    else if (script.contains(QStringLiteral("bodyBase64")))
        reply.body = QByteArray::fromBase64(script.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    else
        reply.body = script.value(QStringLiteral("body")).toString().toUtf8();
    // Tested with contains() so that a script without the key keeps the JSON default, while an
    // empty string removes the header from the answer.
    if (script.contains(QStringLiteral("contentType")))
        reply.contentType = script.value(QStringLiteral("contentType")).toString().toUtf8();
    const QJsonObject headers = script.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        reply.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    reply.delayMs = script.value(QStringLiteral("delayMs")).toInt();
    for (const QJsonValue &chunk : script.value(QStringLiteral("chunks")).toArray())
        reply.chunks.append(chunk.toString().toUtf8());
    reply.chunkDelayMs = script.value(QStringLiteral("chunkDelayMs")).toInt();
    reply.silent = script.value(QStringLiteral("silent")).toBool();
    reply.silentAfterHead = script.value(QStringLiteral("silentAfterHead")).toBool();
    reply.abortAfterHead = script.value(QStringLiteral("abortAfterHead")).toBool();
    reply.closeAtOnce = script.value(QStringLiteral("close")).toBool();
    return reply;
}

Server::Server(QObject *parent) : QAbstractHttpServer(parent)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Server::onWebSocket);
}

// Routes are tried in the order of registration and the first match wins, so an exact path must be
// registered before a prefix that covers it.
void Server::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    routes_.push_back(Route{method, pattern, std::move(handler)});
}

void Server::webSocket(const QString &pathPrefix, SocketHandler handler)
{
    socketRoutes_.emplace_back(pathPrefix, std::move(handler));
}

// The pointer leads into the accounts list, so it must not be kept across an append, which may
// move the elements.
Account *Server::accountById(qint64 id)
{
    for (Account &account : accounts)
        if (account.userId == id)
            return &account;
    return nullptr;
}

Account *Server::accountByName(const QString &name)
{
    // An empty name has to be refused here: it would equal the empty phone or email of the first
    // account that lacks one.
    for (Account &account : accounts)
        if (!name.isEmpty() && (account.account == name || account.phone == name || account.email == name))
            return &account;
    return nullptr;
}

// Gives null for a missing header, an unknown token, and a token whose user id has no account, so
// a handler needs one check for all three.
Account *Server::caller(const Incoming &request)
{
    const QString token = QString::fromUtf8(request.header("X-Auth-Token"));
    if (token.isEmpty() || !tokens.contains(token))
        return nullptr;
    return accountById(tokens.value(token));
}

// The token works as soon as this returns, because it is entered in the table here. Earlier tokens
// of the same user stay in place, so several sign-ins can exist side by side.
QString Server::newToken(qint64 userId)
{
    const QString token = QStringLiteral("tok-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    tokens.insert(token, userId);
    return token;
}

// Every call issues another token, so call it once per sign-in and not merely to read the
// account's data.
QJsonObject Server::signInData(const Account &account)
{
    return QJsonObject{{QStringLiteral("token"), newToken(account.userId)},
                       {QStringLiteral("userId"), account.userId},
                       {QStringLiteral("nickname"), account.nickname}};
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Incoming incoming;
    incoming.method = methodName(request.method());
    incoming.path = request.url().path();
    incoming.query = request.query();
    incoming.headers = request.headers();
    incoming.body = request.body();

    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;  // answered by nothing here: Qt upgrades the connection after this call
    // Control calls are taken out before the log and the scripts. Reading the log therefore
    // doesn't add to it, and a script for "*" can't block the call that clears it.
    if (incoming.path.startsWith(QLatin1String("/__standin/"))) {
        send(socket, control(incoming));
        return true;
    }

    QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(incoming.method)},
                      {QStringLiteral("path"), incoming.path},
                      {QStringLiteral("rawPath"), request.url().path(QUrl::FullyEncoded)},
                      {QStringLiteral("query"), incoming.query.toString(QUrl::FullyDecoded)}};
    QJsonObject headers;
    // Names are stored in lower case, so tests look them up that way. A JSON object holds one
    // value per key, so the last of several equal headers stays.
    for (const auto &[key, value] : incoming.headers)
        headers.insert(QString::fromLatin1(key).toLower(), QString::fromUtf8(value));
    entry.insert(QStringLiteral("headers"), headers);
    putBody(entry, incoming.body);
    // Logged before the answer is chosen, so requests that are never answered or are dropped also
    // appear.
    log_.append(entry);

    // A script comes before the routes, so it can answer a path that has no route. The handler
    // doesn't run then, and the state stays as it was.
    if (std::optional<Reply> reply = scripted(incoming))
        send(socket, *reply);
    else
        send(socket, dispatch(incoming));
    return true;
}

void Server::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, Reply::fail(404, QStringLiteral("没有这个接口")));
}

// The oldest matching script answers. Two scripts for one path, each with times 1, thus serve the
// first and the second request, and the third goes to the routes.
std::optional<Reply> Server::scripted(const Incoming &request)
{
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if ((!it->method.isEmpty() && it->method != request.method) || !matches(it->pattern, request.path))
            continue;
        // Copied because erase() below destroys the script that holds it.
        const QJsonObject answer = it->answer;
        // With times 2 the first match leaves 1 and the second reaches 0 and removes the script.
        // Zero or a negative count is never lowered, so such a script stays until the scripts are
        // cleared. The iterator is invalid after erase(), hence the return right after.
        if (it->times > 0 && --it->times == 0)
            scripts_.erase(it);
        return Reply::fromScript(answer);
    }
    return std::nullopt;
}

void Server::authorizeQr(const QString &state, const QString &status, const QString &accountName)
{
    // operator[] below would create a session for an unknown state, so that case leaves first.
    if (!qrSessions.contains(state))
        return;
    QrSession &session = qrSessions[state];
    session.status = status;
    if (status != QLatin1String("authorized"))
        return;
    // A binding session already carries the user id of the account being bound, so accountName
    // plays no part here.
    if (session.forBinding) {
        if (Account *account = accountById(session.userId))
            account->identities.append(QJsonObject{{QStringLiteral("provider"), session.provider},
                                                   {QStringLiteral("extNickname"), QStringLiteral("扫码昵称")}});
        return;
    }
    Account *account = accountByName(accountName);
    // Reached for an empty name and for one that matches no account. With nextUserId at 1001 the
    // new account gets id 1001 and a nickname ending in 1001, and the next one gets 1002.
    if (!account) {
        Account created;
        created.userId = nextUserId++;
        created.nickname = QStringLiteral("扫码用户") + QString::number(created.userId);
        created.identities.append(QJsonObject{{QStringLiteral("provider"), session.provider},
                                              {QStringLiteral("extNickname"), created.nickname}});
        accounts.append(created);
        // Taken after the append, since the pointer must lead to the list's element and not to the
        // local copy.
        account = &accounts.last();
    }
    session.userId = account->userId;
}

Reply Server::dispatch(const Incoming &request)
{
    for (const Route &route : routes_)
        if (route.method == request.method && matches(route.pattern, request.path))
            return route.handler(request);
    return Reply::fail(404, QStringLiteral("没有这个接口"));
}

// The control interface: scripts, the log and the state, for tests and for people with curl.
Reply Server::control(const Incoming &request)
{
    // rest() cuts by length without comparing, so it relies on handleRequest having checked the
    // prefix.
    const QString what = request.rest(QStringLiteral("/__standin/"));
    const QJsonObject body = request.json();
    if (what == QLatin1String("script") && request.method == "POST") {
        // A missing "method" becomes empty and matches any method; a missing "times" means one
        // use. New scripts go to the end, behind older ones for the same path.
        scripts_.push_back(Script{body.value(QStringLiteral("method")).toString().toUtf8(),
                                  body.value(QStringLiteral("path")).toString(),
                                  body.value(QStringLiteral("answer")).toObject(),
                                  body.value(QStringLiteral("times")).toInt(1)});
        return Reply::ok();
    }
    if (what == QLatin1String("script") && request.method == "DELETE") {
        scripts_.clear();
        return Reply::ok();
    }
    if (what == QLatin1String("log") && request.method == "GET")
        return Reply::ok(log_);
    if (what == QLatin1String("log") && request.method == "DELETE") {
        log_ = QJsonArray();
        return Reply::ok();
    }
    if (what == QLatin1String("account") && request.method == "POST") {
        Account account;
        // The default is evaluated even when the body names an id, so each call uses up a number:
        // with nextUserId at 1001, adding user 5 leaves it at 1002.
        account.userId = body.value(QStringLiteral("userId")).toInteger(nextUserId++);
        account.account = body.value(QStringLiteral("account")).toString();
        account.password = body.value(QStringLiteral("password")).toString();
        account.nickname =
            body.value(QStringLiteral("nickname")).toString(QStringLiteral("棋友") + QString::number(account.userId));
        account.phone = body.value(QStringLiteral("phone")).toString();
        account.email = body.value(QStringLiteral("email")).toString();
        account.avatar = body.value(QStringLiteral("avatar")).toString();
        account.gender = body.value(QStringLiteral("gender")).toString();
        account.birthday = body.value(QStringLiteral("birthday")).toString();
        for (const QJsonValue &identity : body.value(QStringLiteral("identities")).toArray())
            account.identities.append(identity.toObject());
        // The sign-in name doubles as e-mail address if it contains "@", otherwise as phone
        // number, unless the body gave that field itself. The reference changes the local account,
        // so this must precede the append.
        QString &field = account.account.contains(QLatin1Char('@')) ? account.email : account.phone;
        if (field.isEmpty())
            field = account.account;
        accounts.append(account);
        return Reply::ok(QJsonObject{{QStringLiteral("userId"), account.userId}});
    }
    if (what == QLatin1String("notice") && request.method == "POST") {
        QJsonObject notice = body;
        // The default id is the count plus one: 1 for the first notice, 4 when three exist.
        if (!notice.contains(QStringLiteral("id")))
            notice.insert(QStringLiteral("id"), int(notices.size()) + 1);
        notices.append(notice);
        return Reply::ok(QJsonObject{{QStringLiteral("id"), notice.value(QStringLiteral("id"))}});
    }
    if (what == QLatin1String("qr/authorize") && request.method == "POST") {
        const QString state = body.value(QStringLiteral("state")).toString();
        // authorizeQr ignores an unknown state silently, so the check is made here to let the test
        // see the mistake as a 404.
        if (!qrSessions.contains(state))
            return Reply::fail(404, QStringLiteral("没有这个二维码"));
        authorizeQr(state, body.value(QStringLiteral("status")).toString(QStringLiteral("authorized")),
                    body.value(QStringLiteral("account")).toString());
        return Reply::ok();
    }
    if (what == QLatin1String("state") && request.method == "GET") {
        // Shows whether a password is set and how many tokens exist, but not their values. The QR
        // sessions come from a hash, so their order means nothing.
        QJsonArray list;
        for (const Account &account : accounts)
            list.append(QJsonObject{{QStringLiteral("userId"), account.userId},
                                    {QStringLiteral("account"), account.account},
                                    {QStringLiteral("nickname"), account.nickname},
                                    {QStringLiteral("phone"), account.phone},
                                    {QStringLiteral("email"), account.email},
                                    {QStringLiteral("hasPassword"), !account.password.isEmpty()}});
        QJsonArray qr;
        for (auto it = qrSessions.begin(); it != qrSessions.end(); ++it)
            qr.append(QJsonObject{{QStringLiteral("state"), it.key()},
                                  {QStringLiteral("provider"), it->provider},
                                  {QStringLiteral("binding"), it->forBinding},
                                  {QStringLiteral("status"), it->status}});
        return Reply::ok(QJsonObject{{QStringLiteral("accounts"), list},
                                     {QStringLiteral("qrSessions"), qr},
                                     {QStringLiteral("tokens"), tokens.size()}});
    }
    return Reply::fail(404, QStringLiteral("没有这个控制接口"));
}

void Server::send(QTcpSocket *socket, const Reply &reply)
{
    QPointer<QTcpSocket> target(socket);
    // silent is tested before closeAtOnce, and neither waits for delayMs.
    if (reply.silent)
        return;
    if (reply.closeAtOnce) {
        socket->abort();
        return;
    }
    // Holds the reply by value, because a delayed call runs after the caller's Reply is gone.
    auto respond = [target, reply] {
        if (!target)
            return;
        // A hang or an abort after the head also selects chunked encoding, which announces no
        // length. endlessFiller alone does not: it needs chunks or one of these flags.
        const bool chunked = !reply.chunks.isEmpty() || reply.silentAfterHead || reply.abortAfterHead;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                        : "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "\r\n";
        target->write(head);
        if (!chunked) {
            target->write(reply.body);
            return;
        }
        // Scripted chunks replace the body; without them a non-empty body becomes the single
        // piece, so it is still sent before a hang or an abort.
        QList<QByteArray> pieces = reply.chunks;
        if (pieces.isEmpty() && !reply.body.isEmpty())
            pieces.append(reply.body);
        sendChunks(target, reply, pieces, 0);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, respond);
    else
        respond();
}

void Server::onWebSocket()
{
    // Takes every waiting connection, since more than one may be queued by the time the signal is
    // handled.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        const QString path = socket->requestUrl().path();
        bool handled = false;
        for (auto &[prefix, handler] : socketRoutes_) {
            if (path.startsWith(prefix)) {
                // Ownership passes to the handler and socket is empty afterwards, so the loop must
                // stop here and not touch it again.
                handler(std::move(socket));
                handled = true;
                break;
            }
        }
        if (!handled)
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such socket endpoint"));
    }
}

}  // namespace standin
