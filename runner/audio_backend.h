#pragma once
// What the sound channel needs from the machine's audio: sounds made from files, and speech
// clips whose length is known once they are opened. Replaceable so the channel can be tested.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace runner {

class AudioClip {
public:
    virtual ~AudioClip() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual double durationSeconds() const = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // A file that cannot be read still gives a clip; it plays nothing.
    virtual std::unique_ptr<AudioClip> makeSound(const QString &path, bool looping) = 0;
    // Null when the file cannot be opened as audio.
    virtual QCoro::Task<std::unique_ptr<AudioClip>> openSpeech(QString path) = 0;
};

}  // namespace runner
