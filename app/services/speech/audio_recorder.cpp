/*
 * Forwards voice input to a microphone object that the voice module builds at the first start()
 * and that later calls reuse. Its signals are passed on as this object's own, so listeners can
 * connect before a microphone exists.
 */
#include "services/speech/audio_recorder.h"

#include "services/speech/voice_module.h"

#include <stdexcept>

QCoro::Task<bool> MachineRecorder::hasPermission()
{
    // Linux asks no permission for the microphone; whether one exists is found out by start().
    co_return true;
}

QCoro::Task<> MachineRecorder::start()
{
    if (!microphone_) {
        QString problem;
        const voice_module::Parts *parts = voice_module::shared(&problem);
        if (!parts)
            throw std::runtime_error(problem.toStdString());
        microphone_ = parts->makeRecorder();
        // Connected once, when the microphone is made; doing it at every start() would deliver
        // each chunk several times.
        connect(microphone_.get(), &AudioRecorder::chunk, this, &AudioRecorder::chunk);
        connect(microphone_.get(), &AudioRecorder::failed, this, &AudioRecorder::failed);
    }
    AudioRecorder *microphone = microphone_.get();
    co_await microphone->start();
}

QCoro::Task<> MachineRecorder::stop()
{
    if (!microphone_)
        co_return;
    AudioRecorder *microphone = microphone_.get();
    co_await microphone->stop();
}
