#pragma once
// Reading the coach's texts aloud, with the backend's synthesis ("AI 音色") or the system voice,
// both played by the host over "quorvel/sound". A cloud text is cut into sentence pieces; each is
// synthesised into a file of the private temporary folder (reused while it exists), the next piece
// is synthesised while the current one plays, and the service waits out each clip. A generation
// lets every new speech, queue or stop end all earlier ones without cancelling their work.
// The user's preferences live in "tts_voice", "tts_auto" and "tts_source" of the data folder.

#include "services/backend/user_facing_error.h"
#include "services/speech/tts_prefs.h"
#include "toolkit/completer.h"
#include "toolkit/generation.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTimer;
class SpeechQueue;

// The speech service's error; its text is the message alone.
class TtsException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

struct VoiceOption {
    const char *id;
    const char *label;
};

inline constexpr std::array<VoiceOption, 3> kVoiceOptions{{
    {"zh_female_cancan_uranus_bigtts", "灿灿 · 活泼女声"},
    {"zh_female_vv_uranus_bigtts", "Vivi · 温柔女声"},
    {"zh_male_m191_uranus_bigtts", "云舟 · 沉稳男声"},
}};

inline constexpr const char *kDefaultVoiceId = "zh_female_cancan_uranus_bigtts";

class TtsService : public QObject {
    Q_OBJECT
public:
    // Synthesises one piece in one voice into audio bytes; throws TtsException,
    // AuthRequiredException or what the transport raises.
    using Synthesizer = std::function<QCoro::Task<QByteArray>(QString text, QString voiceId)>;
    // The sample sentence's name for the listener.
    using ListenerName = std::function<QString()>;

    // Without a synthesizer the backend's synthesis is used; it answers only a signed-in user,
    // so while nobody is signed in the backend's voice says nothing (and `speaking` stays false).
    explicit TtsService(Synthesizer synthesizer = {}, QObject *parent = nullptr);
    ~TtsService() override;

    // Loads the configuration, then the preference files; each failure is ignored. Also removes
    // synthesis files of earlier runs that are more than a day old.
    QCoro::Task<> init();

    toolkit::ObservableValue<bool> &speaking() { return speaking_; }
    bool autoSpeak() const { return autoSpeak_; }
    bool autoSpeakDecided() const { return autoSpeakDecided_; }
    VoiceSource effectiveSource() const { return voiceSource_; }
    const std::optional<QString> &speakerId() const { return speakerId_; }
    // The chosen voice, else the configured one, else the default.
    QString currentSpeaker() const;

    // Reads a whole text aloud. Synthesis failures end it quietly; a failing playback reaches the caller.
    QCoro::Task<> speak(QString text);
    // A queue for a reply that is still arriving; it ends every earlier speech.
    std::shared_ptr<SpeechQueue> startQueue();
    // Ends all speech at once. Never fails.
    QCoro::Task<> stop();

    QCoro::Task<> setAutoSpeak(bool on);
    QCoro::Task<> setSource(VoiceSource source);
    QCoro::Task<> setSpeaker(QString voiceId);
    // Plays the sample sentence in that voice; failures reach the caller. Leaves speech state alone.
    QCoro::Task<> previewSpeaker(QString voiceId);
    QCoro::Task<> resetUserPrefs();

    void setListenerName(ListenerName name) { listenerName_ = std::move(name); }

    // Test-only: the pause added after each clip (250 ms).
    void setClipGapForTesting(int ms) { clipGapMs_ = ms; }

private:
    friend class SpeechQueue;

    // The outcome of one synthesis that someone may wait for later (the prefetch).
    struct PendingSynthesis {
        toolkit::Completer<bool> done;
        QString path;
        std::exception_ptr error;
    };
    std::shared_ptr<PendingSynthesis> startSynthesis(const QString &text, const QString &voiceId);
    // Answers the file's path or rethrows the synthesis failure.
    static QCoro::Task<QString> pathOf(std::shared_ptr<PendingSynthesis> pending);

    QCoro::Task<QString> synthToFile(QString text, QString voiceId);
    QCoro::Task<> playPath(QString path);
    QCoro::Task<> localSpeak(QString text);
    QCoro::Task<> speakCloud(QString text, toolkit::Generation::Token generation);
    QCoro::Task<> speakLocal(QString text, toolkit::Generation::Token generation);
    void releasePlayWaiter();
    void setSpeakingIfCurrent(const toolkit::Generation::Token &generation, bool value);
    // Whether a synthesis can succeed now: the backend's needs a sign-in.
    bool canSynthesize() const;
    static void pruneOldSpeechFiles();

    Synthesizer synthesizer_;
    bool backendSynthesis_;
    ListenerName listenerName_;
    QHash<QString, QString> synthCache_;
    std::optional<QString> speakerId_;
    bool autoSpeak_ = true;
    bool autoSpeakDecided_ = false;
    VoiceSource voiceSource_ = VoiceSource::ai;
    toolkit::Generation generation_;
    toolkit::ObservableValue<bool> speaking_{false};
    std::optional<toolkit::Completer<bool>> playWaiter_;
    QTimer *playTimer_ = nullptr;
    int clipGapMs_ = 250;
    // Advanced by each stop() only (generation_ moves with every new reading as well): a clip the
    // host was still opening when a stop came is not waited for.
    toolkit::Generation stops_;
};

// Speech for a reply that arrives piece by piece: the chat panel adds finished sentences and
// calls done() at the end. Made only by TtsService::startQueue; its loop starts at once.
class SpeechQueue : public std::enable_shared_from_this<SpeechQueue> {
public:
    // Trimmed; ignored when empty or after done().
    void add(const QString &text);
    void done();

    // Completes when the loop has ended, early or not; rethrows only a failure of the loop.
    QCoro::Task<> finished();

private:
    friend class TtsService;
    SpeechQueue(TtsService *tts, toolkit::Generation::Token generation) : tts_(tts), generation_(std::move(generation))
    {}
    void wake();
    QCoro::Task<> waitForInput();
    QCoro::Task<> run();
    QCoro::Task<> runCloud();
    QCoro::Task<> runLocal();
    bool current() const;

    QPointer<TtsService> tts_;
    toolkit::Generation::Token generation_;
    QStringList pieces_;
    std::optional<toolkit::Completer<bool>> waiter_;
    bool inputDone_ = false;
    toolkit::Completer<bool> loopEnded_;
    std::exception_ptr loopError_;
};
