/*
 * Declares a recorder whose source and device are null until start() and again after halt().
 */
#pragma once
// The machine's default audio input through Qt Multimedia.

#include "services/speech/audio_recorder.h"

class QtAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    ~QtAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;

private:
    void halt();
    class QAudioSource *source_ = nullptr;
    // Owned by source_, so it is never deleted here.
    class QIODevice *device_ = nullptr;
};
