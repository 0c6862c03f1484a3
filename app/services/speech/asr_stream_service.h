#pragma once
// Streaming speech recognition for a spoken question: a one-time ticket from the backend, a
// WebSocket to its recognition service, the microphone's PCM streamed while the button is held,
// partial texts as they come, and the final text at the end. One recognition at a time.

#include "services/backend/user_facing_error.h"
#include "services/speech/audio_recorder.h"
#include "toolkit/completer.h"
#include "toolkit/generation.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SpeechSocket;

class AsrStreamException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

enum class AsrStreamState { idle, connecting, listening, finishing, done, failed };

// The socket's address: the base URL with "https" made "wss" (else "http" made "ws"), then
// "/api/websocket/asr?ticket=" and the ticket, percent-encoded.
QString asrSocketUrl(const QString &backendUrl, const QString &ticket);

// POST "/api/quorvel/c/ai/asr/ticket": the ticket, AuthRequiredException, AsrStreamException
// "没有拿到语音通道凭证", or the transport's failure unchanged.
QCoro::Task<QString> requestAsrTicket();

class AsrStreamService : public QObject {
    Q_OBJECT
public:
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;
    using TicketSource = std::function<QCoro::Task<QString>()>;

    struct Limits {
        std::chrono::milliseconds permission{5000};
        std::chrono::milliseconds socketOpen{10000};
        std::chrono::milliseconds finalResult{6000};
    };

    // Without a factory the machine's microphone is used; without a ticket source, the backend's.
    // The microphone and the socket come from the voice module, loaded at the first start.
    explicit AsrStreamService(RecorderFactory recorders = {}, TicketSource tickets = {}, QObject *parent = nullptr);
    ~AsrStreamService() override;

    // True once audio streams; false after a failure already reported through onError. Raises
    // AuthRequiredException when the backend wants a login.
    QCoro::Task<bool> start();
    // Ends the recording and answers the final text, trimmed, or none. A release that comes while
    // the connection is still being made is kept: the recording ends as soon as the connection stands.
    QCoro::Task<std::optional<QString>> stopAndFinish();
    // Aborts without a result.
    QCoro::Task<> cancel();
    // cancel, then a fresh recorder in place of the old one.
    QCoro::Task<> dispose();

    std::function<void(const QString &)> onPartial;
    std::function<void(const QString &)> onError;

    AsrStreamState state() const { return state_; }
    AudioRecorder *recorder() const { return recorder_.get(); }
    void setLimitsForTesting(Limits limits) { limits_ = limits; }

private:
    QCoro::Task<bool> connectAndRecord(toolkit::Generation::Token attempt);
    // The microphone's permission, asked with a time limit: none when no answer came in time.
    QCoro::Task<std::optional<bool>> askPermission();
    // Starts the recorder and streams what it records; false when that failed or the attempt was
    // given up meanwhile.
    QCoro::Task<bool> startRecording(toolkit::Generation::Token attempt);
    bool stillConnecting(const toolkit::Generation::Token &attempt) const
    {
        return !attempt.stale() && state_ == AsrStreamState::connecting;
    }
    QCoro::Task<> openSocket(QString url);
    void onFrame(const QString &text);
    void fail(const QString &message);
    void closeSocket();
    void stopRecorder();
    void reset();
    void settleFinal(std::optional<QString> text);
    std::optional<QString> lastTextOrNone() const;

    RecorderFactory recorders_;
    TicketSource tickets_;
    Limits limits_;
    std::unique_ptr<AudioRecorder> recorder_;
    SpeechSocket *socket_ = nullptr;
    QMetaObject::Connection micSub_;
    QMetaObject::Connection micFailSub_;
    QString lastText_;
    AsrStreamState state_ = AsrStreamState::idle;
    std::optional<toolkit::Completer<std::optional<QString>>> finalResult_;
    // A release while connecting: the end waits for the connection's outcome.
    std::optional<toolkit::Completer<bool>> connected_;
    bool releasedWhileConnecting_ = false;
    std::optional<toolkit::Completer<int>> opening_;
    toolkit::Generation attempt_;  // advanced by every start and reset; a step of an abandoned start ends quietly
};
