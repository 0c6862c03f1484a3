/*
 * Copies sound assets into the temporary folder and asks the host over a method channel to play
 * them by path. playStone(), playStoneAt() and startBgm() do nothing until init() has copied the
 * stone sounds. Background tracks are copied at first use, and their paths are remembered by
 * index. Errors from copying or from the host end in a warning, or in silence in dispose(), rather
 * than reaching the caller.
 */
#include "services/speech/sound_service.h"

#include "services/config/temp_folder.h"
#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"
#include "toolkit/regular_file.h"

#include <QCborMap>
#include <QDebug>
#include <QFile>

namespace contract = toolkit::sound_channel;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

QCborMap pathArgument(const QString &path)
{
    QCborMap arguments;
    arguments.insert(contract::kPath, path);
    return arguments;
}

}  // namespace

SoundService::SoundService(QObject *parent) : QObject(parent), stoneRandom_(QRandomGenerator::securelySeeded()) {}

QString SoundService::materialize(const QString &asset, const QString &fileName)
{
    // The ":/" prefix makes QFile read from the resources built into the program, which the host
    // cannot open by path; hence the copy on disk.
    QFile source(QStringLiteral(":/") + asset);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(("找不到声音文件 " + asset).toStdString());
    const QByteArray bytes = source.readAll();
    QString path = temp_folder::path() + QLatin1Char('/') + fileName;
    regular_file::writePrivate(path, bytes);
    return path;
}

// The arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<> SoundService::send(QString method, QCborValue arguments)
{
    toolkit::MethodChannel channel(contract::kName, toolkit::defaultMessenger());
    co_await channel.invokeMethod(method, arguments);
}

QCoro::Task<> SoundService::init()
{
    // Emptied first, so that a second init() does not list the five files twice.
    stoneFiles_.clear();
    try {
        for (int i = 1; i <= kStoneSoundCount; ++i) {
            stoneFiles_.append(materialize(QStringLiteral("assets/sounds/stone%1.wav").arg(i),
                                           QStringLiteral("quorvel_stone%1.wav").arg(i)));
        }
        // Reached only when all five copies succeeded. If the third fails at the first init(), two
        // paths are listed but the flag stays false and no stone is played.
        stonesReady_ = true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "SoundService init 失败：" + errorText(error);
    }
    co_return;
}

QCoro::Task<> SoundService::playStone()
{
    if (!stonesReady_ || stoneFiles_.isEmpty())
        co_return;
    // bounded(n) answers 0 to n-1, so five files give 0 to 4. A chosen index is not checked here;
    // playStoneAt() ignores one out of range.
    const int index = stoneIndex_ ? *stoneIndex_ : int(stoneRandom_.bounded(quint32(stoneFiles_.size())));
    co_await playStoneAt(index);
}

QCoro::Task<> SoundService::playStoneAt(int index)
{
    if (!stonesReady_ || index < 0 || index >= stoneFiles_.size())
        co_return;
    try {
        co_await send(contract::kPlayStone, pathArgument(stoneFiles_.at(index)));
    } catch (const std::exception &error) {
        qWarning().noquote() << "playStone 失败：" + errorText(error);
    }
}

QCoro::Task<> SoundService::startBgm()
{
    if (!stonesReady_)
        co_return;
    // Set before the await, so bgmOn() already answers true while the track is still being copied.
    bgmOn_ = true;
    co_await playCurrent();
}

QCoro::Task<> SoundService::selectTrack(int index)
{
    // Any other index leaves both the current track and the music as they were.
    if (index < 0 || index >= int(kBgmTracks.size()))
        co_return;
    track_ = index;
    bgmOn_ = true;
    co_await playCurrent();
}

QCoro::Task<> SoundService::stopBgm()
{
    bgmOn_ = false;
    try {
        co_await send(contract::kStopBgm);
    } catch (const std::exception &error) {
        qWarning().noquote() << "stopBgm 失败：" + errorText(error);
    }
}

QCoro::Task<> SoundService::dispose()
{
    try {
        co_await send(contract::kStopBgm);
    } catch (...) {}
}

QCoro::Task<std::optional<QString>> SoundService::ensureTrackFile(int index)
{
    if (const auto found = trackFiles_.constFind(index); found != trackFiles_.cend())
        co_return QString(*found);
    try {
        const QString path =
            materialize(QString::fromUtf8(kBgmTracks.at(index).asset), QStringLiteral("quorvel_bgm_%1.mp3").arg(index));
        // Only a successful copy is remembered; after a failure the next call tries again.
        trackFiles_.insert(index, path);
        co_return path;
    } catch (const std::exception &error) {
        qWarning().noquote() << "加载背景乐失败：" + errorText(error);
    }
    co_return std::nullopt;
}

QCoro::Task<> SoundService::playCurrent()
{
    const std::optional<QString> path = co_await ensureTrackFile(track_);
    if (!path)
        co_return;
    try {
        co_await send(contract::kStartBgm, pathArgument(*path));
    } catch (const std::exception &error) {
        qWarning().noquote() << "startBgm 失败：" + errorText(error);
    }
}
