#pragma once
// Stand-ins for the host's audio, speech and dialog back ends that record what the channels ask
// of them and let a test decide when slow things (opening a file, closing a dialog) finish.

#include "audio_backend.h"
#include "dialog_backend.h"
#include "speech_backend.h"

#include "toolkit/completer.h"

#include <QHash>

#include <memory>
#include <vector>

namespace fakes {

struct ClipState {
    QString path;
    bool looping = false;
    bool playing = false;
    int stops = 0;
    bool alive = true;  // false once the channel has released the clip
};

class FakeClip : public runner::AudioClip {
public:
    FakeClip(std::shared_ptr<ClipState> state, double duration) : state_(std::move(state)), duration_(duration) {}
    ~FakeClip() override
    {
        state_->alive = false;
        state_->playing = false;
    }
    void play() override { state_->playing = true; }
    void stop() override
    {
        state_->playing = false;
        ++state_->stops;
    }
    double durationSeconds() const override { return duration_; }

private:
    std::shared_ptr<ClipState> state_;
    double duration_;
};

class FakeAudioBackend : public runner::AudioBackend {
public:
    QHash<QString, double> speechFiles;  // the speech files that open, with their durations
    bool holdOpens = false;              // openSpeech waits for releaseOpen()
    std::vector<std::shared_ptr<ClipState>> sounds;
    std::vector<std::shared_ptr<ClipState>> speeches;

    std::unique_ptr<runner::AudioClip> makeSound(const QString &path, bool looping) override
    {
        sounds.push_back(std::make_shared<ClipState>(ClipState{path, looping}));
        return std::make_unique<FakeClip>(sounds.back(), 0.0);
    }

    QCoro::Task<std::unique_ptr<runner::AudioClip>> openSpeech(QString path) override
    {
        auto state = std::make_shared<ClipState>(ClipState{path});
        const double duration = speechFiles.value(path, -1);
        if (holdOpens) {
            held_.emplace_back();
            const toolkit::Completer<bool> release = held_.back();
            co_await release;
        }
        if (duration < 0)
            co_return std::unique_ptr<runner::AudioClip>();
        speeches.push_back(state);
        co_return std::make_unique<FakeClip>(state, duration);
    }

    void releaseOpen(size_t index) { held_.at(index).complete(true); }

private:
    std::vector<toolkit::Completer<bool>> held_;
};

struct SayCall {
    QString text;
    QString voice;
    std::optional<double> rate;
    quint64 utterance;
};

class FakeSpeechBackend : public runner::SpeechBackend {
public:
    std::vector<QString> log;  // "stop" and "say <text>" in call order
    std::vector<SayCall> says;

    void setEndedHandler(EndedHandler handler) override { ended_ = std::move(handler); }
    void say(const QString &text, const QString &voice, std::optional<double> rate, quint64 utterance) override
    {
        log.push_back("say " + text);
        says.push_back({text, voice, rate, utterance});
    }
    void stop() override { log.push_back("stop"); }

    // What the engine does when an utterance finishes or its cut is noticed.
    void end(quint64 utterance) const { ended_(utterance); }

private:
    EndedHandler ended_;
};

class FakeDialogBackend : public runner::DialogBackend {
public:
    struct Request {
        QString kind;  // "save" or "open"
        QString suggestedName;
        QString folder;
        toolkit::Completer<std::optional<QString>> answer;
    };
    std::vector<Request> requests;

    QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString folder) override
    {
        requests.push_back({"save", suggestedName, folder, {}});
        const auto answer = requests.back().answer;
        co_return co_await answer;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QString folder) override
    {
        requests.push_back({"open", {}, folder, {}});
        const auto answer = requests.back().answer;
        co_return co_await answer;
    }
};

}  // namespace fakes
