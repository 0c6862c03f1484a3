#pragma once
// The media module (libHostMedia.so beside the App library): sounds through Qt Multimedia and the
// system voice through Qt TextToSpeech. The host does not link it, so neither library (nor the
// sound server's client libraries they bring) costs anything at start: the module is loaded the
// first time something is played or spoken. Without it nothing is heard, and everything else works.

#include "audio_backend.h"
#include "speech_backend.h"

#include <QString>

#include <memory>

namespace runner {

struct MediaBackends {
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<SpeechBackend> speech;
};

inline constexpr int kMediaAbiVersion = 1;
inline constexpr const char *kMediaSymbol = "quorvel_media_create";
// Fills `out` and answers true, or false when the caller's ABI version is not the module's.
using MediaFactory = bool (*)(int abiVersion, MediaBackends *out);

// libHostMedia.so in the lib folder beside the executable's bin folder.
QString mediaModulePath(const QString &executableDir);

// The module's back ends, loaded from `path` on first use. A module that cannot be loaded is
// tried again at the next use, so a repaired installation needs no restart.
class MediaModule {
public:
    explicit MediaModule(QString path) : path_(std::move(path)) {}

    // Null while the module cannot be loaded.
    AudioBackend *audio();
    SpeechBackend *speech();

private:
    bool load();

    QString path_;
    MediaBackends backends_;
};

// Back ends that load the module at their first call. Until it loads, sounds are silent clips,
// speech files do not open and every utterance ends at once.
std::unique_ptr<AudioBackend> deferredAudio(std::shared_ptr<MediaModule> module);
std::unique_ptr<SpeechBackend> deferredSpeech(std::shared_ptr<MediaModule> module);

}  // namespace runner
