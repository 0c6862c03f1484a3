/*
 * Wraps a QMediaPlayer in each clip and offers two ways to get one. makeSound returns the clip at
 * once, perhaps before its file is loaded, while openSpeech waits for loadOutcome to reach a
 * verdict and yields null for a file that cannot be loaded. Whoever receives the clip owns the
 * player and its output with it.
 */
#include "qt_audio_backend.h"

#include "toolkit/completer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace runner {

namespace {

class QtAudioClip : public AudioClip {
public:
    QtAudioClip(const QString &path, bool looping) : player_(std::make_unique<QMediaPlayer>())
    {
        // The output is the player's child, so it lives exactly as long as the clip that owns the
        // player.
        player_->setAudioOutput(new QAudioOutput(player_.get()));
        if (looping)
            player_->setLoops(QMediaPlayer::Infinite);
        if (!path.isEmpty())
            player_->setSource(QUrl::fromLocalFile(path));
    }

    void play() override
    {
        // Qt's FFmpeg player crashes when it plays with no audio output at all; then nothing plays.
        if (!QMediaDevices::defaultAudioOutput().isNull())
            player_->play();
    }
    void stop() override { player_->stop(); }
    // QMediaPlayer counts in milliseconds and reports 0 until the length is known: 2500 becomes
    // 2.5.
    double durationSeconds() const override { return player_->duration() / 1000.0; }
    QMediaPlayer *player() const { return player_.get(); }

private:
    std::unique_ptr<QMediaPlayer> player_;
};

// True once the media is loaded, false when it cannot be; nullopt while it is still loading.
std::optional<bool> loadOutcome(const QMediaPlayer &player)
{
    if (player.error() != QMediaPlayer::NoError)
        return false;
    switch (player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    case QMediaPlayer::InvalidMedia:
        return false;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
        break;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<AudioClip> QtAudioBackend::makeSound(const QString &path, bool looping)
{
    return std::make_unique<QtAudioClip>(path, looping);
}

QCoro::Task<std::unique_ptr<AudioClip>> QtAudioBackend::openSpeech(QString path)
{
    if (path.isEmpty())
        co_return std::unique_ptr<AudioClip>();
    auto clip = std::make_unique<QtAudioClip>(path, false);
    QMediaPlayer *player = clip->player();
    toolkit::Completer<bool> loaded;
    // Runs on every status change and error; while the file is still loading it leaves the
    // coroutine waiting.
    const auto settle = [player, loaded] {
        if (const auto outcome = loadOutcome(*player))
            loaded.complete(*outcome);
    };
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, settle);
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, settle);
    // Loading began in the constructor, so a verdict reached before the connections were made
    // would send no further signal, and the await below would never end.
    settle();
    if (!co_await loaded)
        co_return std::unique_ptr<AudioClip>();
    co_return clip;
}

}  // namespace runner
