#include "media_module.h"

#include "toolkit/library_loader.h"

#include <QDebug>
#include <QDir>
#include <QObject>
#include <QTimer>

namespace runner {

// An executable in "/opt/go/bin" gives "/opt/go/lib/libHostMedia.so"; cleanPath folds the "..".
QString mediaModulePath(const QString &executableDir)
{
    return QDir::cleanPath(QDir(executableDir).absoluteFilePath(QStringLiteral("../lib/libHostMedia.so")));
}

bool MediaModule::load()
{
    // backends_ is filled only with both parts present, so audio alone tells whether the module is
    // loaded.
    if (backends_.audio)
        return true;
    const toolkit::LoadedSymbol entry = toolkit::loadLibrarySymbol(path_, kMediaSymbol);
    // The factory fills a local first: if it refuses the version or leaves one part out, backends_
    // stays empty and no half-loaded module is kept.
    MediaBackends made;
    if (entry.problem == toolkit::LoadedSymbol::Problem::none
        && reinterpret_cast<MediaFactory>(entry.address)(kMediaAbiVersion, &made) && made.audio && made.speech) {
        backends_ = std::move(made);
        return true;
    }
    qWarning().noquote() << "quorvel: 无法加载声音组件" << path_ << entry.detail;
    return false;
}

AudioBackend *MediaModule::audio()
{
    return load() ? backends_.audio.get() : nullptr;
}

SpeechBackend *MediaModule::speech()
{
    return load() ? backends_.speech.get() : nullptr;
}

namespace {

class SilentClip : public AudioClip {
public:
    void play() override {}
    void stop() override {}
    double durationSeconds() const override { return 0; }
};

class DeferredAudio : public AudioBackend {
public:
    explicit DeferredAudio(std::shared_ptr<MediaModule> module) : module_(std::move(module)) {}

    std::unique_ptr<AudioClip> makeSound(const QString &path, bool looping) override
    {
        if (AudioBackend *audio = module_->audio())
            return audio->makeSound(path, looping);
        return std::make_unique<SilentClip>();
    }

    QCoro::Task<std::unique_ptr<AudioClip>> openSpeech(QString path) override
    {
        if (AudioBackend *audio = module_->audio())
            return audio->openSpeech(std::move(path));
        // This method is no coroutine itself, so the null clip needs a task of its own. The lambda
        // captures nothing, because the lambda object is gone once the full expression ends, while
        // the task may live on.
        return []() -> QCoro::Task<std::unique_ptr<AudioClip>> { co_return std::unique_ptr<AudioClip>(); }();
    }

private:
    std::shared_ptr<MediaModule> module_;
};

class DeferredSpeech : public SpeechBackend {
public:
    explicit DeferredSpeech(std::shared_ptr<MediaModule> module) : module_(std::move(module)) {}
    ~DeferredSpeech() override
    {
        // The handler installed in connected() captures this object, and the shared module can
        // outlive it, so the handler is taken out first.
        if (wired_)
            wired_->setEndedHandler({});
    }

    // Kept here instead of being passed on, so setting it does not load the module; both end paths
    // read ended_ when they fire and so use the latest handler.
    void setEndedHandler(EndedHandler handler) override { ended_ = std::move(handler); }

    void say(const QString &text, const QString &voice, std::optional<double> rate, quint64 utterance) override
    {
        if (SpeechBackend *speech = connected()) {
            speech->say(text, voice, rate, utterance);
            return;
        }
        // Nothing can be heard: the utterance ends at once, after the caller has noted it.
        QTimer::singleShot(0, &context_, [this, utterance] {
            if (ended_)
                ended_(utterance);
        });
    }

    void stop() override
    {
        // Before the first utterance there is nothing to stop, and no reason to load the module.
        if (wired_)
            wired_->stop();
    }

private:
    // Wires the real back end once and keeps the pointer. While the module gives null, wired_
    // stays null and the next say() tries again.
    SpeechBackend *connected()
    {
        if (!wired_) {
            wired_ = module_->speech();
            if (wired_)
                wired_->setEndedHandler([this](quint64 utterance) {
                    if (ended_)
                        ended_(utterance);
                });
        }
        return wired_;
    }

    std::shared_ptr<MediaModule> module_;
    // Owned by the module, which module_ keeps alive.
    SpeechBackend *wired_ = nullptr;
    EndedHandler ended_;
    QObject context_;  // the timers of utterances that end at once go with this object
};

}  // namespace

std::unique_ptr<AudioBackend> deferredAudio(std::shared_ptr<MediaModule> module)
{
    return std::make_unique<DeferredAudio>(std::move(module));
}

std::unique_ptr<SpeechBackend> deferredSpeech(std::shared_ptr<MediaModule> module)
{
    return std::make_unique<DeferredSpeech>(std::move(module));
}

}  // namespace runner
