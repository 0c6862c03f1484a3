#pragma once
// The host side of "quorvel/sound" (toolkit/host_channels.h): stone sounds, looping background
// music, speech files and the system voice. It carries out each call and answers it; it never
// decides what to play.

#include "audio_backend.h"
#include "speech_backend.h"

#include "toolkit/generation.h"
#include "toolkit/method_channel.h"

#include <QObject>

#include <memory>
#include <optional>

namespace runner {

class SoundChannel : public QObject {
    Q_OBJECT
public:
    // Installs the handler on the messenger. The handler holds the channel weakly: once the
    // channel is gone (with its window), every call is answered with nothing.
    SoundChannel(toolkit::BinaryMessenger *messenger, std::unique_ptr<AudioBackend> audio,
                 std::unique_ptr<SpeechBackend> speech, QObject *parent = nullptr);
    ~SoundChannel() override;

private:
    void handle(const toolkit::MethodCall &call, const toolkit::MethodResult &result);
    void playStone(const toolkit::MethodCall &call);
    void startBgm(const toolkit::MethodCall &call);
    void stopBgm();
    void speak(const toolkit::MethodCall &call, const toolkit::MethodResult &result);
    QCoro::Task<> openAndPlaySpeech(QString path, toolkit::MethodResult result, toolkit::Generation::Token request);
    void sayText(const toolkit::MethodCall &call, const toolkit::MethodResult &result);
    void stopSpeak();
    void utteranceEnded(quint64 utterance);
    void answerPendingSay();

    struct PendingSay {
        toolkit::MethodResult result;
        quint64 utterance;
    };

    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<SpeechBackend> speech_;
    std::unique_ptr<AudioClip> stoneSound_;
    std::unique_ptr<AudioClip> bgmSound_;
    std::unique_ptr<AudioClip> speechPlayer_;
    std::optional<PendingSay> speechResult_;  // the one "sayText" waiting for its speech to end
    quint64 utteranceCount_ = 0;
    toolkit::Generation speechRequests_;  // advanced by every speech file request and by "stopSpeak"
};

}  // namespace runner
