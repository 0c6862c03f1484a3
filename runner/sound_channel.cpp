/*
 * Turns method calls from the messenger into work for the audio and speech back ends. Short
 * commands are answered by handle() right away. "speak" is answered once its file has been opened
 * or given up, and "sayText" when its utterance ends or is replaced. Two counters keep late events
 * apart: a generation token for speech files still opening, and an utterance id for the system
 * voice.
 */
#include "sound_channel.h"

#include "toolkit/host_channels.h"
#include "toolkit/tasks.h"

#include <QPointer>

namespace runner {

using toolkit::MethodCall;
using toolkit::MethodResult;
namespace contract = toolkit::sound_channel;

namespace {
const QString kDefaultVoice = QStringLiteral("zh-CN");
}  // namespace

SoundChannel::SoundChannel(toolkit::BinaryMessenger *messenger, std::unique_ptr<AudioBackend> audio,
                           std::unique_ptr<SpeechBackend> speech, QObject *parent)
    : QObject(parent), audio_(std::move(audio)), speech_(std::move(speech))
{
    speech_->setEndedHandler([this](quint64 utterance) { utteranceEnded(utterance); });
    QPointer<SoundChannel> self(this);
    toolkit::MethodChannel(contract::kName, messenger)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            if (!self) {
                result.success();
                return;
            }
            self->handle(call, result);
        });
}

SoundChannel::~SoundChannel()
{
    // The handler goes first, so no end notice can reach a channel being destroyed; then a waiting
    // "sayText" is answered so that its caller does not wait forever.
    speech_->setEndedHandler({});
    answerPendingSay();
}

void SoundChannel::handle(const MethodCall &call, const MethodResult &result)
{
    const QString &m = call.method;
    if (m == contract::kPlayStone) {
        playStone(call);
    } else if (m == contract::kStartBgm) {
        startBgm(call);
    } else if (m == contract::kStopBgm) {
        stopBgm();
    } else if (m == contract::kSpeak) {
        speak(call, result);
        return;
    } else if (m == contract::kSayText) {
        sayText(call, result);
        return;
    } else if (m == contract::kStopSpeak) {
        stopSpeak();
    } else {
        result.notImplemented();
        return;
    }
    // Reached by the commands that finish here, including those that did nothing for want of a
    // path. "speak" and "sayText" return earlier because they answer for themselves, and a second
    // answer must not follow.
    result.success();
}

void SoundChannel::playStone(const MethodCall &call)
{
    const auto path = call.stringArg(contract::kPath);
    if (!path)
        return;
    // Replacing the clip destroys the previous one, so a stone played quickly after another cuts
    // off the rest of its sound.
    stoneSound_ = audio_->makeSound(*path, false);
    stoneSound_->play();
}

void SoundChannel::startBgm(const MethodCall &call)
{
    const auto path = call.stringArg(contract::kPath);
    if (!path)
        return;
    if (bgmSound_)
        bgmSound_->stop();
    bgmSound_ = audio_->makeSound(*path, true);
    bgmSound_->play();
}

void SoundChannel::stopBgm()
{
    if (bgmSound_)
        bgmSound_->stop();
    bgmSound_.reset();
}

void SoundChannel::speak(const MethodCall &call, const MethodResult &result)
{
    const auto path = call.stringArg(contract::kPath);
    if (!path) {
        result.success(0.0);
        return;
    }
    if (speechPlayer_)
        speechPlayer_->stop();
    // Taking the next token makes older ones stale: if file A is still opening when file B is
    // requested, A is answered with 0.0 and never played.
    toolkit::startDetached(openAndPlaySpeech(*path, result, speechRequests_.next()), "打开语音文件");
}

QCoro::Task<> SoundChannel::openAndPlaySpeech(QString path, MethodResult result, toolkit::Generation::Token request)
{
    QPointer<SoundChannel> self(this);
    std::unique_ptr<AudioClip> clip;
    try {
        clip = co_await audio_->openSpeech(path);
    } catch (...) {
        // The caller gets its answer before the exception goes on to the detached task.
        result.success(0.0);
        throw;
    }
    // The channel may have been destroyed during the await, so this check must precede any use of
    // its members.
    if (!self) {
        result.success();
        co_return;
    }
    // Opening takes a moment; a clip overtaken by a newer request or by "stopSpeak" never plays.
    if (!clip || request.stale()) {
        result.success(0.0);
        co_return;
    }
    speechPlayer_ = std::move(clip);
    speechPlayer_->play();
    result.success(speechPlayer_->durationSeconds());
}

void SoundChannel::sayText(const MethodCall &call, const MethodResult &result)
{
    const auto text = call.stringArg(contract::kText);
    if (!text) {
        result.success();
        return;
    }
    // The old utterance is stopped and its caller answered before the slot is refilled; otherwise
    // that answer would be lost. If stop() already reported the end, answerPendingSay() finds the
    // slot empty and does nothing.
    speech_->stop();
    answerPendingSay();
    const quint64 utterance = ++utteranceCount_;
    // Filled before say(), so that an end reported from within that call still finds its entry.
    speechResult_ = PendingSay{result, utterance};
    speech_->say(*text, call.stringArg(contract::kVoice).value_or(kDefaultVoice), call.numberArg(contract::kRate),
                 utterance);
}

void SoundChannel::stopSpeak()
{
    if (speechPlayer_)
        speechPlayer_->stop();
    speechPlayer_.reset();
    // Stopping the player does not reach a file that is still opening; the advance makes its token
    // stale, so it will not start afterwards.
    speechRequests_.advance();
    speech_->stop();
    answerPendingSay();
}

void SoundChannel::utteranceEnded(quint64 utterance)
{
    // The end of a cut utterance can arrive after a newer "sayText" took the slot; it is not its end.
    if (speechResult_ && speechResult_->utterance == utterance)
        answerPendingSay();
}

void SoundChannel::answerPendingSay()
{
    if (!speechResult_)
        return;
    // The slot is emptied before answering, so code run by the answer finds it free and cannot
    // cause a second answer.
    const MethodResult result = speechResult_->result;
    speechResult_.reset();
    result.success();
}

}  // namespace runner
