#pragma once
// The game's sounds: a stone sound for every stone placed and a looping background track. The
// assets are copied to the private temporary folder and played by the host over "quorvel/sound".
// Nothing of the choices here is stored: each start begins with the music off, the first track
// and a random stone sound. Every failure is printed and otherwise ignored.

#include <QCborValue>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct BgmTrack {
    const char *asset;
    const char *label;
};

inline constexpr std::array<BgmTrack, 4> kBgmTracks{{
    {"assets/sounds/bgm/qiufengci.mp3", "秋风词 · 古琴"},
    {"assets/sounds/bgm/chinese-ambient.mp3", "宁境 · 古筝"},
    {"assets/sounds/bgm/gongting-wubu.mp3", "宫廷舞步"},
    {"assets/sounds/bgm/spring.mp3", "春之声"},
}};

inline constexpr int kStoneSoundCount = 5;

class SoundService : public QObject {
    Q_OBJECT
public:
    explicit SoundService(QObject *parent = nullptr);

    // Copies the five stone sounds; until it has, there are no stone sounds and no music.
    QCoro::Task<> init();

    // The chosen stone sound, or a random one of all when none is chosen.
    QCoro::Task<> playStone();
    // One stone sound by its index into stoneFiles(); an index outside it does nothing.
    QCoro::Task<> playStoneAt(int index);

    // Switches the music on with the current track; only once the stone sounds are ready.
    QCoro::Task<> startBgm();
    // For 0..3: makes it the current track and plays it, switching the music on.
    QCoro::Task<> selectTrack(int index);
    QCoro::Task<> stopBgm();
    // Stops the music when the screen goes; bgmOn() is left as it was.
    QCoro::Task<> dispose();

    bool bgmOn() const { return bgmOn_; }
    int track() const { return track_; }
    bool stonesReady() const { return stonesReady_; }
    const QStringList &stoneFiles() const { return stoneFiles_; }
    std::optional<int> stoneIndex() const { return stoneIndex_; }
    // None: a random sound for every stone.
    void setStoneIndex(std::optional<int> index) { stoneIndex_ = index; }

    // The asset (a path such as "assets/sounds/stone1.wav") copied to the temporary folder under
    // `fileName`, replacing what was there; answers the copy's path. Throws on failure.
    static QString materialize(const QString &asset, const QString &fileName);

private:
    QCoro::Task<std::optional<QString>> ensureTrackFile(int index);
    QCoro::Task<> playCurrent();
    // Throws when the host cannot be reached.
    static QCoro::Task<> send(QString method, QCborValue arguments = QCborValue());

    QStringList stoneFiles_;
    QRandomGenerator stoneRandom_;
    std::optional<int> stoneIndex_;
    QHash<int, QString> trackFiles_;
    bool bgmOn_ = false;
    bool stonesReady_ = false;
    int track_ = 0;
};
