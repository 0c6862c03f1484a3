// The media module's entry: the host's audio and system voice, made once per call.

#include "media_module.h"
#include "qt_audio_backend.h"
#include "qt_speech_backend.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT bool quorvel_media_create(int abiVersion, runner::MediaBackends *out)
{
    static_assert(std::is_same_v<decltype(&quorvel_media_create), runner::MediaFactory>);
    if (abiVersion != runner::kMediaAbiVersion || !out)
        return false;
    out->audio = std::make_unique<runner::QtAudioBackend>();
    out->speech = std::make_unique<runner::QtSpeechBackend>();
    return true;
}
