// The voice module's entry: the microphone and the recognition service's socket.

#include "qt_audio_recorder.h"
#include "qt_speech_socket.h"

#include "services/speech/voice_module.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT const voice_module::Parts *quorvel_voice_module()
{
    // Breaks the build if this signature drifts from voice_module::Entry.
    static_assert(std::is_same_v<decltype(&quorvel_voice_module), voice_module::Entry>);
    // Static, so the returned pointer outlives the call. The recorder is handed over as a
    // unique_ptr; the socket belongs to its QObject parent.
    static const voice_module::Parts parts{
        voice_module::kAbiVersion,
        [] { return std::unique_ptr<AudioRecorder>(std::make_unique<QtAudioRecorder>()); },
        [](QObject *parent) -> SpeechSocket * { return new QtSpeechSocket(parent); },
    };
    return &parts;
}
