#pragma once
// The voice module (libVoiceInput.so beside the App library): the microphone through Qt Multimedia
// and the recognition service's WebSocket through Qt WebSockets. The App library does not link
// either, so they cost nothing at start: the module is loaded the first time a question is spoken.

#include "services/speech/audio_recorder.h"
#include "services/speech/speech_socket.h"

#include <QString>

#include <memory>

namespace voice_module {

inline constexpr int kAbiVersion = 1;
inline constexpr const char *kSymbol = "quorvel_voice_module";

struct Parts {
    int abiVersion;
    std::unique_ptr<AudioRecorder> (*makeRecorder)();
    SpeechSocket *(*makeSocket)(QObject *parent);
};
using Entry = const Parts *(*)();

// The module from the current path, loaded on first use; null, with the reason in the player's
// words in `problem`, when it cannot be loaded. A failure is tried again next time.
const Parts *shared(QString *problem = nullptr);

// libVoiceInput.so in the folder of the App library.
QString defaultPath();
// Where shared() looks from now on (the default path at start); tests point it elsewhere.
void setPath(const QString &path);
QString path();

}  // namespace voice_module
