// The player's game files under faults: a save on a full disk or killed half-way keeps the old
// file and leaves nothing beside it; a file that is a FIFO or a device is refused at once.
#include "support/file_checks.h"
#include "support/file_size_limit.h"
#include "support/run_task.h"
#include "ui/game/sgf_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::contentOf;
using testsupport::entries;
using testsupport::modeOf;
using testsupport::put;

// A game of about 1,300 bytes, as the player saved it before.
const QByteArray kSaved = "(;GM[1]FF[4]CA[UTF-8]AP[Quorvel]SZ[19]" + QByteArray(";B[dd];W[pp]").repeated(105) + ")";

class SgfFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path();
    QString game = dir.filePath("对局.sgf");
    QString longer = "(;GM[1]FF[4]SZ[19]" + QString(";B[cc];W[qq]").repeated(400) + ")";
};

}  // namespace

TEST_F(SgfFilesTest, ASaveOnAFullDiskFailsKeepsTheOldFileAndLeavesNothingBesideIt)
{
    put(game, kSaved);
    ::chmod(QFile::encodeName(game).constData(), 0640);
    {
        const testsupport::FileSizeLimit full(512);
        try {
            sgf_files::writeGameFile(game, longer);
            ADD_FAILURE() << "a save on a full disk was reported as done";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("无法写入文件")) << error.what();
        }
    }
    EXPECT_EQ(contentOf(game), kSaved);
    EXPECT_EQ(entries(folder), QStringList{"对局.sgf"});

    // With room again the save replaces the file whole and keeps the player's rights on it.
    sgf_files::writeGameFile(game, longer);
    EXPECT_EQ(contentOf(game), longer.toUtf8());
    EXPECT_EQ(modeOf(game), 0640u);
    EXPECT_EQ(entries(folder), QStringList{"对局.sgf"});
}

TEST_F(SgfFilesTest, ASaveKilledHalfWayKeepsTheOldFileAndLeavesNothingBesideIt)
{
    put(game, kSaved);
    const QString text = longer;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by the kernel in the middle of its write: the size limit's signal, left to its
        // default, ends the process as kill -9 would.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            sgf_files::writeGameFile(game, text);
        } catch (...) {}
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut off";
    EXPECT_EQ(contentOf(game), kSaved);
    EXPECT_EQ(entries(folder), QStringList{"对局.sgf"});

    // Where a kill did leave its named draft (a file system without unnamed files, or a kill
    // between naming and renaming), the next save of the file takes it away; others stay.
    put(dir.filePath("对局.sgf.tmp.Ab12Cd"), "half a game");
    put(dir.filePath("对局.sgf.notes"), "the player's own");
    sgf_files::writeGameFile(game, text);
    EXPECT_EQ(entries(folder), (QStringList{"对局.sgf", "对局.sgf.notes"}));
}

TEST_F(SgfFilesTest, ALinkIsFollowedToThePlayersFileAndANewFileTakesTheUsualRights)
{
    const QString target = dir.filePath("games/kept.sgf");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("games")));
    put(target, kSaved);
    const QString link = dir.filePath("latest.sgf");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(sgf_files::readGameFile(link), QString::fromUtf8(kSaved));
    sgf_files::writeGameFile(link, longer);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), longer.toUtf8());

    const mode_t mask = ::umask(022);
    sgf_files::writeGameFile(game, longer);
    ::umask(mask);
    EXPECT_EQ(modeOf(game), 0644u);
}

TEST_F(SgfFilesTest, OnlyARegularFileIsOpenedAndNothingWaitsOnOne)
{
    const QString fifo = dir.filePath("pipe.sgf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.sgf");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString &path : {fifo, zero, folder}) {
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer clock;
        clock.start();
        try {
            testsupport::runTask(sgf_files::readGameRecord(path), std::chrono::seconds(5));
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), "这不是普通文件，不是棋谱文件");
        }
        EXPECT_LT(clock.elapsed(), 5000);
    }
    // A reader still waiting for a writer (as an ordinary open does) is let go, so the test ends.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);

    try {
        sgf_files::writeGameFile(fifo, longer);
        ADD_FAILURE() << "saved into a FIFO";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), "这里不是普通文件，不能存为棋谱");
    }
}
