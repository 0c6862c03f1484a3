// One running program per data folder: a second start is refused while the first runs, a lock no
// running program holds never keeps the folder locked (whatever the lock file holds), and a
// folder that cannot keep anything is told apart from a running program.
#include "services/config/instance_lock.h"
#include "support/file_checks.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <gtest/gtest.h>

#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::contentOf;
using testsupport::modeOf;
using testsupport::put;

TEST(InstanceLock, ASecondProgramOnTheFolderIsRefusedUntilTheFirstEnds)
{
    testsupport::TempHome home;
    const QString folder = home.root();
    auto first = std::make_unique<InstanceLock>(folder);
    ASSERT_TRUE(first->held());
    EXPECT_EQ(modeOf(folder + "/quorvel.lock"), 0600u);
    EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::running);
    first.reset();
    EXPECT_TRUE(InstanceLock(folder).held());
}

TEST(InstanceLock, ALockNoRunningProgramHoldsIsTakenWhateverItsFileHolds)
{
    testsupport::TempHome home;
    const QString folder = home.root() + "/data";
    const QString lock = folder + "/quorvel.lock";
    const QString outside = home.root() + "/outside";
    struct Case {
        const char *what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"an older version's lock of a killed program",
         [&] {
             const pid_t child = ::fork();
             if (child == 0) {
                 // Takes the lock and dies without releasing it, as under kill -9.
                 QLockFile older(lock);
                 ::_exit(older.tryLock(0) ? 0 : 1);
             }
             int status = 0;
             ::waitpid(child, &status, 0);
         }},
        {"an empty file, as a power cut leaves it", [&] { put(lock, ""); }},
        {"a file cut short", [&] { put(lock, "4242\nquo"); }},
        {"random bytes", [&] { put(lock, QByteArray("\x93\x00\xff\x12garbage\n\n\n", 14)); }},
        {"another machine's lock on a shared home", [&] { put(lock, "4242\nquorvel\nother-host\nabc123\n"); }},
        {"an empty folder", [&] { QDir().mkpath(lock); }},
        {"a FIFO", [&] { ::mkfifo(QFile::encodeName(lock).constData(), 0600); }},
        {"a link to /dev/zero", [&] { QFile::link("/dev/zero", lock); }},
        {"a link to a file outside", [&] { QFile::link(outside, lock); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        put(outside, "the user's own file");
        ::chmod(QFile::encodeName(outside).constData(), 0644);
        c.leave();
        QElapsedTimer clock;
        clock.start();
        auto taken = std::make_unique<InstanceLock>(folder);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(taken->held()) << taken->reason().toStdString();
        EXPECT_TRUE(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
        EXPECT_EQ(modeOf(lock), 0600u);
        EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::running);  // and it holds
        EXPECT_EQ(contentOf(outside), "the user's own file");
        EXPECT_EQ(modeOf(outside), 0644u);
    }
}

// What stays in the lock file's place (a folder of someone's things) is not removed: the folder's
// own lock keeps the second program out, and the player is not told that nothing can be saved.
TEST(InstanceLock, ALockFileThatCannotBeUsedStillKeepsOneProgramPerFolder)
{
    testsupport::TempHome home;
    const QString folder = home.home() + "/.quorvel";
    const QString kept = folder + "/quorvel.lock/notes.txt";
    ASSERT_TRUE(QDir().mkpath(folder + "/quorvel.lock"));
    put(kept, "someone's own");
    {
        DataFolderClaim first = claimDataFolder();
        EXPECT_FALSE(first.takenByAnother);
        ASSERT_TRUE(first.lock);
        EXPECT_TRUE(first.lock->held());
        EXPECT_FALSE(first.warning) << first.warning->toStdString();
        DataFolderClaim second = claimDataFolder();
        EXPECT_TRUE(second.takenByAnother);
        EXPECT_FALSE(second.lock);
    }
    EXPECT_EQ(contentOf(kept), "someone's own");
    // Gone with the first program: the folder is free again.
    EXPECT_TRUE(claimDataFolder().lock);

    // An older version, which locks the file alone, keeps this one out as before.
    QDir(folder + "/quorvel.lock").removeRecursively();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray lockFile = QFile::encodeName(folder + "/quorvel.lock");
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
        const char taken = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(taken, 'y');
    EXPECT_EQ(InstanceLock(folder).state(), InstanceLock::State::running);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(InstanceLock(folder).held());
}

TEST(InstanceLock, AFolderThatCannotKeepAnythingIsToldApartFromARunningProgram)
{
    testsupport::TempHome home;
    const QString folder = home.home() + "/.quorvel";
    {
        // A full disk: the program runs, holds the folder, and the player is told.
        const testsupport::FileSizeLimit full(16);
        DataFolderClaim claim = claimDataFolder();
        EXPECT_FALSE(claim.takenByAnother);
        ASSERT_TRUE(claim.lock);
        EXPECT_TRUE(claim.lock->held());
        ASSERT_TRUE(claim.warning);
        EXPECT_TRUE(claim.warning->contains("磁盘已满")) << claim.warning->toStdString();
    }
    {
        // Room again: nothing to say.
        DataFolderClaim claim = claimDataFolder();
        ASSERT_TRUE(claim.lock);
        EXPECT_FALSE(claim.warning);
        // A second program is refused, with no word of the folder.
        DataFolderClaim second = claimDataFolder();
        EXPECT_TRUE(second.takenByAnother);
        EXPECT_FALSE(second.lock);
        EXPECT_FALSE(second.warning);
    }
    if (::geteuid() != 0) {
        // A read-only folder (the superuser writes it all the same).
        ::chmod(QFile::encodeName(folder).constData(), 0500);
        DataFolderClaim claim = claimDataFolder();
        EXPECT_FALSE(claim.takenByAnother);
        ASSERT_TRUE(claim.warning);
        EXPECT_TRUE(claim.warning->contains("无法写入")) << claim.warning->toStdString();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST(InstanceLock, ADataFolderThatIsNoFolderRunsAndSaysItKeepsNothing)
{
    const std::function<void(const QString &, const QString &)> makes[] = {
        [](const QString &folder, const QString &) { put(folder, "not a folder"); },
        [](const QString &folder, const QString &) { ::mkfifo(QFile::encodeName(folder).constData(), 0600); },
        [](const QString &folder, const QString &root) { QFile::link(root + "/nowhere", folder); },
    };
    for (const auto &make : makes) {
        testsupport::TempHome home;  // a home of its own: the data folder's path is kept per home
        make(home.home() + "/.quorvel", home.root());
        DataFolderClaim claim = claimDataFolder();
        EXPECT_FALSE(claim.takenByAnother);
        EXPECT_FALSE(claim.lock);
        ASSERT_TRUE(claim.warning);
        EXPECT_TRUE(claim.warning->contains("不是文件夹")) << claim.warning->toStdString();
    }
}
