/*
 * Captures 16 kHz mono 16-bit PCM from the default input and emits it as chunk signals. start()
 * drops any earlier source, opens a new one and connects its handlers; from then on the event loop
 * drives the reading. Setup failures throw to the awaiter, later ones arrive as failed().
 */
#include "qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <stdexcept>

QtAudioRecorder::~QtAudioRecorder()
{
    halt();
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // Linux asks no permission for the microphone; whether one exists is found out by start().
    co_return true;
}

QCoro::Task<> QtAudioRecorder::start()
{
    halt();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
        throw std::runtime_error("没有可用的麦克风");
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format))
        throw std::runtime_error("麦克风不支持 16 kHz 单声道录音");
    source_ = new QAudioSource(input, format, this);
    device_ = source_->start();
    if (!device_ || source_->error() != QAudio::NoError) {
        halt();
        throw std::runtime_error("无法开始录音");
    }
    connect(device_, &QIODevice::readyRead, this, [this] {
        if (device_) {
            const QByteArray pcm = device_->readAll();
            if (!pcm.isEmpty())
                emit chunk(pcm);
        }
    });
    connect(source_, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (source_ && state == QAudio::StoppedState && source_->error() != QAudio::NoError) {
            halt();
            emit failed(QStringLiteral("音频输入出错"));
        }
    });
    co_return;
}

QCoro::Task<> QtAudioRecorder::stop()
{
    halt();
    co_return;
}

void QtAudioRecorder::halt()
{
    device_ = nullptr;
    if (source_) {
        // Cut before stop(), whose state change would otherwise re-enter the stateChanged handler
        // during the teardown.
        source_->disconnect(this);
        source_->stop();
        // halt() can run inside this source's own stateChanged signal, so the deletion waits for
        // the event loop.
        source_->deleteLater();
        source_ = nullptr;
    }
}
