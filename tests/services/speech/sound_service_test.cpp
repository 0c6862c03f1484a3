/*
 * Checks the sound service by what reaches a recording host and what lies on disk. The fixture
 * points TMPDIR into a temporary home, so the folder that init fills with copies of the built-in
 * sounds can be inspected. Play and stop requests then pile up in host.calls, which is cleared
 * between phases so that counts start from zero. Besides normal play, the tests cover calls made
 * before init, a folder that is a link or too open, and a host that has gone.
 */
#include "services/speech/sound_service.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::runTask;

namespace {

QByteArray bytesOf(const QString &path)
{
    // A file that cannot be opened gives an empty array, so two missing files would compare equal.
    // The RIFF and size checks beside the comparisons rule that out.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SoundServiceTest : public ::testing::Test {
protected:
    SoundServiceTest()
    {
        // This runs after sound is constructed but before any init, so the service has to look
        // TMPDIR up when it needs the folder, not in its constructor.
        QDir().mkpath(home.root() + "/tmp");
        home.set("TMPDIR", home.root() + "/tmp");
    }
    QString privateFolder() const { return home.root() + "/tmp/quorvel-" + QString::number(getuid()); }

    testsupport::TempHome home;
    testsupport::SoundHost host;
    SoundService sound;
};

}  // namespace

TEST_F(SoundServiceTest, StoneSoundsAreCopiedIntoAPrivateFolderAndPlayed)
{
    runTask(sound.init());
    ASSERT_TRUE(sound.stonesReady());
    ASSERT_EQ(sound.stoneFiles().size(), 5);
    // Qt keeps one hex digit each for owner, current user, group and others. The mask 0x7077 drops
    // the user digit, so the check reads: owner has full access, group and others have none.
    EXPECT_EQ(int(QFileInfo(privateFolder()).permissions() & 0x7077), 0x7000);
    for (int i = 0; i < 5; ++i) {
        const QString path = sound.stoneFiles()[i];
        EXPECT_EQ(path, privateFolder() + QString("/quorvel_stone%1.wav").arg(i + 1));
        const QByteArray bytes = bytesOf(path);
        EXPECT_TRUE(bytes.startsWith("RIFF")) << path.toStdString();
        EXPECT_EQ(bytes, bytesOf(QString(":/assets/sounds/stone%1.wav").arg(i + 1)));
    }

    // Random stones come from all five; a chosen one is played for every stone.
    QSet<QString> heard;
    // If the draws are even and independent, 60 of them miss one of the five stones about 8 times
    // in a million, so a failure here points to the choice itself.
    for (int i = 0; i < 60; ++i)
        runTask(sound.playStone());
    for (const auto &call : host.callsOf("playStone"))
        heard.insert(*call.stringArg("path"));
    EXPECT_EQ(heard.size(), 5);

    host.calls.clear();
    sound.setStoneIndex(2);
    for (int i = 0; i < 5; ++i)
        runTask(sound.playStone());
    ASSERT_EQ(host.calls.size(), 5u);
    for (const auto &call : host.calls)
        EXPECT_EQ(call.stringArg("path"), sound.stoneFiles()[2]);

    host.calls.clear();
    runTask(sound.playStoneAt(5));
    runTask(sound.playStoneAt(-1));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SoundServiceTest, MusicSwitchesAndTracks)
{
    // Before init: no stones, and the switch cannot turn the music on.
    runTask(sound.playStone());
    runTask(sound.startBgm());
    EXPECT_FALSE(sound.bgmOn());
    EXPECT_TRUE(host.calls.empty());

    // Choosing a track plays it and switches the music on, ready or not.
    runTask(sound.selectTrack(2));
    EXPECT_TRUE(sound.bgmOn());
    EXPECT_EQ(sound.track(), 2);
    ASSERT_EQ(host.methods(), QStringList{"startBgm"});
    const QString trackPath = *host.calls[0].stringArg("path");
    EXPECT_EQ(trackPath, privateFolder() + "/quorvel_bgm_2.mp3");
    EXPECT_EQ(bytesOf(trackPath), bytesOf(":/assets/sounds/bgm/gongting-wubu.mp3"));
    EXPECT_GT(bytesOf(trackPath).size(), 1000);

    // The track staying at 2 is half the check. The call list compared at the end has no entry for
    // -1 or 4, so a refused track also leaves the host alone.
    for (int bad : {-1, 4}) {
        runTask(sound.selectTrack(bad));
        EXPECT_EQ(sound.track(), 2);
    }

    runTask(sound.stopBgm());
    EXPECT_FALSE(sound.bgmOn());
    runTask(sound.init());
    runTask(sound.startBgm());
    EXPECT_TRUE(sound.bgmOn());
    runTask(sound.dispose());
    EXPECT_TRUE(sound.bgmOn());  // the screen goes; the switch is not its business
    EXPECT_EQ(host.methods(), (QStringList{"startBgm", "stopBgm", "startBgm", "stopBgm"}));
    EXPECT_EQ(host.calls[2].stringArg("path"), trackPath);
}

TEST_F(SoundServiceTest, AFolderThatCannotBeTrustedLeavesTheGameSilent)
{
    // Someone else's link in the shared temporary folder, where ours would be.
    QDir().mkpath(home.root() + "/elsewhere");
    // The link has to exist before init, which would otherwise create a real folder at that path.
    ASSERT_TRUE(QFile::link(home.root() + "/elsewhere", privateFolder()));
    runTask(sound.init());
    EXPECT_FALSE(sound.stonesReady());
    runTask(sound.playStone());
    runTask(sound.selectTrack(0));
    EXPECT_TRUE(host.calls.empty());
    // Nothing may be written through the link either, neither by init nor by selectTrack, which
    // can copy its track without init.
    EXPECT_TRUE(QDir(home.root() + "/elsewhere").isEmpty());
}

TEST_F(SoundServiceTest, AnOpenFolderOfOursIsClosedAgain)
{
    ASSERT_TRUE(QDir().mkdir(privateFolder()));
    // 0x7755 lets group and others read and enter. Init has to tighten a folder it finds, not just
    // set the mode on one it creates.
    QFile::setPermissions(privateFolder(), QFileDevice::Permissions(0x7755));
    runTask(sound.init());
    EXPECT_TRUE(sound.stonesReady());
    EXPECT_EQ(int(QFileInfo(privateFolder()).permissions() & 0x7077), 0x7000);
}

TEST_F(SoundServiceTest, NoHostIsNoError)
{
    runTask(sound.init());
    host.goAway();
    runTask(sound.playStone());
    runTask(sound.selectTrack(1));
    runTask(sound.stopBgm());
    runTask(sound.dispose());
    // A second kind of absence: goAway took away the host, now the binding itself holds null
    // pointers. An exception from any of these calls would fail the test, and the switch must
    // still turn on.
    toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, nullptr});
    runTask(sound.playStone());
    runTask(sound.startBgm());
    EXPECT_TRUE(sound.bgmOn());
}
