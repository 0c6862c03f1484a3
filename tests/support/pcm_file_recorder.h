#pragma once
// Test-only: a recorder that plays a PCM file (16-bit mono 16 kHz) as microphone chunks of 100 ms,
// one per event-loop turn, then stays silent until stopped. It can refuse permission, fail to
// start or break off after a number of chunks.

#include "services/speech/audio_recorder.h"

#include <QFile>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace testsupport {

struct RecorderScript {
    QString pcmFile;
    bool permission = true;
    QString startError;    // non-empty: start() throws this
    int breakAfter = -1;   // >= 0: the stream fails after this many chunks
    int starts = 0;        // how often start() ran
    int stops = 0;         // how often stop() ran
    qint64 bytesSent = 0;  // bytes handed out as chunks
    bool running = false;

    // Everything but the file back to a willing, working microphone.
    void reset() { *this = RecorderScript{pcmFile, true, {}, -1, 0, 0, 0, false}; }
};

class PcmFileRecorder : public AudioRecorder {
public:
    explicit PcmFileRecorder(std::shared_ptr<RecorderScript> script) : script_(std::move(script))
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { next(); });
    }

    QCoro::Task<bool> hasPermission() override { co_return script_->permission; }

    QCoro::Task<> start() override
    {
        ++script_->starts;
        if (!script_->startError.isEmpty())
            throw std::runtime_error(script_->startError.toStdString());
        QFile file(script_->pcmFile);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no pcm file");
        pcm_ = file.readAll();
        offset_ = 0;
        sent_ = 0;
        script_->running = true;
        timer_.start();
        co_return;
    }

    QCoro::Task<> stop() override
    {
        ++script_->stops;
        script_->running = false;
        timer_.stop();
        co_return;
    }

private:
    void next()
    {
        if (script_->breakAfter >= 0 && sent_ >= script_->breakAfter) {
            timer_.stop();
            script_->running = false;
            emit failed(QStringLiteral("设备被拔出"));
            return;
        }
        if (offset_ >= pcm_.size()) {
            timer_.stop();
            return;
        }
        const QByteArray chunk = pcm_.mid(offset_, 3200);
        offset_ += chunk.size();
        ++sent_;
        script_->bytesSent += chunk.size();
        emit this->chunk(chunk);
    }

    std::shared_ptr<RecorderScript> script_;
    QTimer timer_;
    QByteArray pcm_;
    qsizetype offset_ = 0;
    int sent_ = 0;
};

}  // namespace testsupport
