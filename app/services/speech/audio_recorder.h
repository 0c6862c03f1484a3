#pragma once
// The microphone as voice input uses it: a permission check, then a stream of raw PCM chunks
// (16-bit signed little-endian, one channel, 16000 Hz) until stop. Replaceable so that tests can
// feed recorded PCM from a file.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the microphone may be used.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts the chunk stream (ending any earlier one); throws std::runtime_error with the reason.
    virtual QCoro::Task<> start() = 0;
    // Ends the stream; no chunk follows. Harmless when not recording.
    virtual QCoro::Task<> stop() = 0;

signals:
    void chunk(const QByteArray &pcm);
    // The stream broke off; no chunk follows.
    void failed(const QString &error);
};

// The machine's default audio input: the voice module's microphone, loaded at the first start()
// (a module that cannot be loaded makes start() throw, saying so).
class MachineRecorder : public AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;

private:
    std::unique_ptr<AudioRecorder> microphone_;
};
