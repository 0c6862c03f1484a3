/*
 * Carries one spoken question from the microphone permission to the final text. start walks
 * through permission, ticket, socket and recorder; from then on recorder chunks go out through the
 * socket and onFrame keeps the newest text. stopAndFinish sends the end mark and waits on
 * finalResult_, which a final frame, a closed or failed connection, a cancel or a timer can
 * settle. Because the object or the attempt may be gone after a wait, the steps of start test a
 * QPointer and the attempt's token before they go on.
 */
#include "services/speech/asr_stream_service.h"

#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/speech/speech_socket.h"
#include "services/speech/voice_module.h"
#include "toolkit/tasks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

QString asrSocketUrl(const QString &backendUrl, const QString &ticket)
{
    QString base = backendUrl;
    if (base.startsWith(QStringLiteral("https")))
        base.replace(0, 5, QStringLiteral("wss"));
    else if (const qsizetype at = base.indexOf(QStringLiteral("http")); at >= 0)
        base.replace(at, 4, QStringLiteral("ws"));
    // Percent-encoding keeps characters such as "&" or "+" in the ticket from being read as part
    // of the query's syntax.
    return base + QStringLiteral("/api/websocket/asr?ticket=") + QString::fromLatin1(QUrl::toPercentEncoding(ticket));
}

QCoro::Task<QString> requestAsrTicket()
{
    co_await AppConfig::load();
    backend::Limits limits;
    limits.connect = 10s;
    limits.head = 15s;
    // A server that stalls or trickles after its head ends the ticket too.
    limits.idle = 15s;
    limits.whole = 30s;
    backend::Request request = backend::Request::postJson(QStringLiteral("/api/quorvel/c/ai/asr/ticket"),
                                                          QJsonDocument(QJsonObject()), limits);
    const backend::Response response = co_await backend::send(request);
    if (response.status == 401)
        throw AuthRequiredException();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.text().toUtf8(), &parseError);
    if (!document.isObject())
        throw AsrStreamException(QStringLiteral("语音通道凭证无法解析：") + parseError.errorString());
    const QJsonObject envelope = document.object();
    // A missing login can be told by the HTTP status or by this field in the body; both end in the
    // same exception, so start handles them alike.
    const QJsonValue status = envelope.value(QStringLiteral("status"));
    if (status.isDouble() && status.toDouble() == 401)
        throw AuthRequiredException();
    // A missing "data" turns into an empty object, so the one test below covers both a missing
    // envelope part and a missing ticket.
    const QJsonValue ticket = envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("ticket"));
    if (!ticket.isString() || ticket.toString().isEmpty())
        throw AsrStreamException(QStringLiteral("没有拿到语音通道凭证"));
    co_return ticket.toString();
}

// recorder_ is made by calling recorders_, which works because recorders_ is declared before it in
// the class; members are initialised in declaration order.
AsrStreamService::AsrStreamService(RecorderFactory recorders, TicketSource tickets, QObject *parent)
    : QObject(parent), recorders_(recorders ? std::move(recorders)
                                            : RecorderFactory([] { return std::make_unique<MachineRecorder>(); })),
      tickets_(tickets ? std::move(tickets) : TicketSource(&requestAsrTicket)), recorder_(recorders_())
{}

// Answers whoever still waits for the socket to open, for the final text or for the connection's
// outcome; otherwise those coroutines would stay suspended.
AsrStreamService::~AsrStreamService()
{
    closeSocket();
    stopRecorder();
    settleFinal(std::nullopt);
    if (connected_)
        connected_->complete(false);
}

std::optional<QString> AsrStreamService::lastTextOrNone() const
{
    return lastText_.isEmpty() ? std::nullopt : std::optional<QString>(lastText_);
}

// The completer stays in place after it is settled, so a result that comes before the button is
// released is still there for stopAndFinish. Only reset removes it.
void AsrStreamService::settleFinal(std::optional<QString> text)
{
    if (finalResult_)
        finalResult_->complete(std::move(text));
}

void AsrStreamService::reset()
{
    // Makes the tokens of earlier attempts stale, so a step that wakes up later sees that it no
    // longer counts.
    attempt_.advance();
    state_ = AsrStreamState::idle;
    lastText_.clear();
    // Someone still waiting for the final result (a cancel during finishing) gets none.
    auto pending = std::exchange(finalResult_, std::nullopt);
    releasedWhileConnecting_ = false;
    // Completed last, after every field is back at idle, because the waiter may run at once and
    // look at them.
    if (pending)
        pending->complete(std::nullopt);
}

QCoro::Task<bool> AsrStreamService::start()
{
    // A failed attempt keeps its state until the next start, which clears it here.
    if (state_ == AsrStreamState::done || state_ == AsrStreamState::failed)
        reset();
    // While another attempt is connecting, listening or finishing, this call answers false and
    // leaves that attempt alone.
    if (state_ != AsrStreamState::idle)
        co_return false;
    const toolkit::Generation::Token attempt = attempt_.next();
    state_ = AsrStreamState::connecting;
    lastText_.clear();
    finalResult_ = toolkit::Completer<std::optional<QString>>();
    releasedWhileConnecting_ = false;
    toolkit::Completer<bool> connected;
    connected_ = connected;

    QPointer<AsrStreamService> self(this);
    bool ok = false;
    // Held back instead of rethrown in the catch, so that the clean-up and the answer to a waiting
    // stopAndFinish come first.
    std::exception_ptr loginRequired;
    try {
        ok = co_await connectAndRecord(attempt);
    } catch (const AuthRequiredException &) {
        loginRequired = std::current_exception();
    } catch (const std::exception &error) {
        if (self && !attempt.stale())
            fail(QStringLiteral("语音识别启动失败：") + errorText(error));
    }
    // A needed login is no failed recognition: the state goes back to idle, onError is not called,
    // and the caller gets the exception.
    if (self && !attempt.stale() && loginRequired) {
        closeSocket();
        stopRecorder();
        reset();
    }
    // The local copy is completed, not connected_, since the object may be gone by now.
    connected.complete(ok && !loginRequired);
    if (loginRequired)
        std::rethrow_exception(loginRequired);
    co_return ok;
}

// Permission comes before the ticket, so a refused microphone uses up no one-time ticket. Problems
// thrown here reach onError through the catch in start; those reported by fail directly return
// false, so each is told once.
QCoro::Task<bool> AsrStreamService::connectAndRecord(toolkit::Generation::Token attempt)
{
    QPointer<AsrStreamService> self(this);
    auto stillOurs = [&] { return self && stillConnecting(attempt); };

    const std::optional<bool> allowed = co_await askPermission();
    if (!stillOurs())
        co_return false;
    if (!allowed)
        throw AsrStreamException(QStringLiteral("麦克风权限检查超时"));
    if (!*allowed) {
        fail(QStringLiteral("无法使用麦克风，请在系统设置里允许"));
        co_return false;
    }

    // A copy, so that the function outlives the wait even if the service is destroyed meanwhile.
    const TicketSource tickets = tickets_;
    const QString ticket = co_await tickets();
    if (!stillOurs())
        co_return false;
    const QString base = AppConfig::backendUrl();
    // The ticket travels in the address, so the base is checked before the two are joined.
    if (!backend::isAllowedBase(QUrl(base)))
        throw AsrStreamException(QStringLiteral("语音服务地址不可用"));
    co_await openSocket(asrSocketUrl(base, ticket));
    if (!stillOurs())
        co_return false;

    // The button went up while connecting: nothing more is recorded, the end follows at once.
    if (!releasedWhileConnecting_) {
        const bool recording = co_await startRecording(attempt);
        if (!recording)
            co_return false;
    }
    // Set even when the button is already up and no recorder was started: the waiting
    // stopAndFinish goes on only from listening.
    state_ = AsrStreamState::listening;
    co_return true;
}

QCoro::Task<std::optional<bool>> AsrStreamService::askPermission()
{
    toolkit::Completer<std::optional<bool>> permission;
    // Captures nothing and takes its values as parameters, which a coroutine copies into its
    // frame; captures would be lost with the lambda object. A recorder that is gone or throws
    // counts as a refusal.
    auto ask = [](QPointer<AudioRecorder> recorder, toolkit::Completer<std::optional<bool>> answer) -> QCoro::Task<> {
        bool allowed = false;
        try {
            if (recorder)
                allowed = co_await recorder->hasPermission();
        } catch (...) {}
        answer.complete(allowed);
    };
    // Races the question, 5 seconds by default. An answer that comes after the limit changes
    // nothing.
    QTimer::singleShot(limits_.permission, this, [permission] { permission.complete(std::nullopt); });
    toolkit::startDetached(ask(recorder_.get(), permission), "麦克风权限检查");
    // Nothing of this object is touched after the wait: the caller checks that it still exists.
    const std::optional<bool> allowed = co_await permission;
    co_return allowed;
}

QCoro::Task<bool> AsrStreamService::startRecording(toolkit::Generation::Token attempt)
{
    QPointer<AsrStreamService> self(this);
    try {
        co_await recorder_->start();
    } catch (const std::exception &error) {
        if (self && stillConnecting(attempt))
            fail(QStringLiteral("麦克风打不开：") + errorText(error));
        co_return false;
    }
    if (!self)
        co_return false;
    // The attempt was given up while the recorder was starting, so it is running now with nobody
    // to use it and must be stopped here.
    if (!stillConnecting(attempt)) {
        stopRecorder();
        co_return false;
    }
    AudioRecorder *recorder = recorder_.get();
    micSub_ = connect(recorder, &AudioRecorder::chunk, this, [this](const QByteArray &pcm) {
        // Chunks that come before the state turns to listening, or after it leaves it, are
        // dropped.
        if (socket_ && state_ == AsrStreamState::listening)
            socket_->sendBinary(pcm);
    });
    micFailSub_ = connect(recorder, &AudioRecorder::failed, this, [this](const QString &error) {
        if (state_ == AsrStreamState::listening || state_ == AsrStreamState::connecting)
            fail(QStringLiteral("录音中断：") + error);
    });
    co_return true;
}

QCoro::Task<> AsrStreamService::openSocket(QString url)
{
    closeSocket();
    QString problem;
    const voice_module::Parts *voice = voice_module::shared(&problem);
    if (!voice)
        throw AsrStreamException(problem);
    socket_ = voice->makeSocket(this);
    toolkit::Completer<int> opened;  // 1 open, 0 broken, -1 out of time
    opening_ = opened;
    // The handlers are attached before open is called, so that no early signal is missed. Each
    // holds this attempt's own completer, which also tells it whether the opening is already
    // decided.
    connect(socket_, &SpeechSocket::connected, this, [opened] { opened.complete(1); });
    connect(socket_, &SpeechSocket::broken, this, [this, opened] {
        if (!opened.isCompleted()) {
            opened.complete(0);
            return;
        }
        // A close handshake ends the stream without an error; a connection lost is a failure.
        if (state_ == AsrStreamState::listening || state_ == AsrStreamState::finishing
            || state_ == AsrStreamState::connecting)
            fail(QStringLiteral("语音连接中断"));
    });
    // After the opening, an orderly close settles the result with the last text. Should it come
    // while the button is still held, stopAndFinish finds that text later.
    connect(socket_, &SpeechSocket::disconnected, this, [this, opened] {
        if (!opened.isCompleted())
            opened.complete(0);
        else
            settleFinal(lastTextOrNone());
    });
    connect(socket_, &SpeechSocket::textReceived, this, &AsrStreamService::onFrame);
    // Bound to the socket, so the timer goes when the socket is deleted.
    QTimer::singleShot(limits_.socketOpen, socket_, [opened] { opened.complete(-1); });
    socket_->open(QUrl(url));
    const int outcome = co_await opened;
    opening_.reset();
    if (outcome == -1)
        throw AsrStreamException(QStringLiteral("连接语音服务超时"));
    if (outcome == 0)
        throw AsrStreamException(QStringLiteral("语音连接中断"));
}

void AsrStreamService::onFrame(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject frame = document.object();
    // An error outranks any text in the same frame.
    if (const QJsonValue error = frame.value(QStringLiteral("error")); error.isString()) {
        fail(error.toString());
        return;
    }
    const QJsonValue recognised = frame.value(QStringLiteral("text"));
    if (!recognised.isString())
        return;
    // Each frame's text replaces the one before; nothing is appended.
    lastText_ = recognised.toString();
    if (onPartial)
        onPartial(lastText_);
    // Only a JSON true ends the recognition; a 1 or "true" in quotes leaves it running.
    if (frame.value(QStringLiteral("final")).toBool(false) == true && frame.value(QStringLiteral("final")).isBool())
        settleFinal(lastText_);
}

// Text recognised so far is not lost: a stopAndFinish waiting when the connection breaks still
// gets the last partial text, or none if there was none.
void AsrStreamService::fail(const QString &message)
{
    state_ = AsrStreamState::failed;
    closeSocket();
    stopRecorder();
    if (onError)
        onError(message);
    // Last: it may resume a waiting stopAndFinish at once.
    settleFinal(lastTextOrNone());
}

void AsrStreamService::closeSocket()
{
    // Wakes an openSocket still waiting, which then reports a broken connection.
    if (auto opening = std::exchange(opening_, std::nullopt))
        opening->complete(0);
    if (!socket_)
        return;
    SpeechSocket *socket = std::exchange(socket_, nullptr);
    // Cut off before abort, so that the signals abort may cause are not taken for a lost
    // connection. Deletion is deferred because this can run inside one of the socket's own
    // signals, as when onFrame calls fail.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void AsrStreamService::stopRecorder()
{
    // Unsubscribed first, so that neither a late chunk nor an error during the stop reaches this
    // object. The stop itself runs detached, which lets callers such as the destructor go on
    // without waiting.
    disconnect(micSub_);
    disconnect(micFailSub_);
    if (!recorder_)
        return;
    auto halt = [](QPointer<AudioRecorder> recorder) -> QCoro::Task<> {
        if (recorder)
            co_await recorder->stop();
    };
    toolkit::startDetached(halt(recorder_.get()), "停止录音");
}

QCoro::Task<std::optional<QString>> AsrStreamService::stopAndFinish()
{
    QPointer<AsrStreamService> self(this);
    if (state_ == AsrStreamState::connecting) {
        // A second release during the same connecting phase gets none; the first one already waits
        // for the outcome.
        if (releasedWhileConnecting_ || !connected_)
            co_return std::nullopt;
        releasedWhileConnecting_ = true;
        const toolkit::Completer<bool> connected = *connected_;
        const bool ok = co_await connected;
        if (!self || !ok)
            co_return std::nullopt;
    }
    // Covers idle, failed and a second call while finishing.
    if (state_ != AsrStreamState::listening)
        co_return std::nullopt;
    state_ = AsrStreamState::finishing;
    stopRecorder();
    if (socket_)
        socket_->sendText(QStringLiteral("{\"end\":true}"));

    const toolkit::Completer<std::optional<QString>> final =
        finalResult_.value_or(toolkit::Completer<std::optional<QString>>());
    // When no final frame comes in time, 6 seconds by default, the last partial text is the
    // answer. The timer holds this run's completer, so if it fires late it cannot settle a later
    // recognition.
    QTimer::singleShot(limits_.finalResult, this, [this, final] { final.complete(lastTextOrNone()); });
    std::optional<QString> text = co_await final;
    if (!self)
        co_return std::nullopt;
    // Here text is already a copy, so reset may clear lastText_. Text of nothing but spaces
    // becomes none after the trim.
    closeSocket();
    reset();
    if (text)
        text = text->trimmed();
    if (text && text->isEmpty())
        text.reset();
    co_return text;
}

// onError is not called. A start still waiting for its ticket finds its token stale and answers
// false.
QCoro::Task<> AsrStreamService::cancel()
{
    if (state_ == AsrStreamState::idle)
        co_return;
    stopRecorder();
    closeSocket();
    reset();
}

QCoro::Task<> AsrStreamService::dispose()
{
    QPointer<AsrStreamService> self(this);
    co_await cancel();
    if (!self)
        co_return;
    try {
        // cancel does nothing when idle and otherwise only launches the stop, so it is awaited
        // here before the old recorder is destroyed. An error from it must not keep the fresh
        // recorder from being made.
        if (recorder_)
            co_await recorder_->stop();
    } catch (...) {}
    if (self)
        recorder_ = recorders_();
}
