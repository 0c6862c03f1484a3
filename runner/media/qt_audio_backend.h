#pragma once
// Audio through Qt Multimedia: one media player per sound, with its own output.

#include "audio_backend.h"

namespace runner {

class QtAudioBackend : public AudioBackend {
public:
    std::unique_ptr<AudioClip> makeSound(const QString &path, bool looping) override;
    QCoro::Task<std::unique_ptr<AudioClip>> openSpeech(QString path) override;
};

}  // namespace runner
