#include "services/config/app_paths.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::runTask;
using testsupport::TempHome;

// Runs before the caching test: a failed creation must leave nothing cached.
TEST(AppPaths, FailureReachesTheCallerAndIsNotCached)
{
    TempHome home;
    QFile blocker(home.root() + "/plain-file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    home.set("HOME", blocker.fileName());
    EXPECT_THROW(runTask(AppPaths::dataDir()), DataFolderError);
    EXPECT_THROW(runTask(AppPaths::file("token")), DataFolderError);
}

TEST(AppPaths, CreatesAPrivateFolderInHomeAndCachesIt)
{
    TempHome home;
    const QString dir = runTask(AppPaths::dataDir());
    EXPECT_EQ(dir, home.home() + "/.quorvel");

    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(runTask(AppPaths::file("token")), dir + "/token");
    EXPECT_FALSE(QFileInfo::exists(dir + "/token"));

    // Cached: the file system is not touched again while HOME stays; a new HOME has its own.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(runTask(AppPaths::dataDir()), dir);
    EXPECT_FALSE(QFileInfo::exists(dir));
    home.set("HOME", home.root() + "/elsewhere");
    EXPECT_EQ(runTask(AppPaths::dataDir()), home.root() + "/elsewhere/.quorvel");
}

TEST(AppPaths, HomeFolderFallsBackToTheAccountWhenHomeIsUnsetOrEmpty)
{
    TempHome home;
    EXPECT_EQ(AppPaths::homeFolder(), home.home());
    const QString account = QString::fromLocal8Bit(getpwuid(getuid())->pw_dir);
    home.unset("HOME");
    EXPECT_EQ(AppPaths::homeFolder(), account);
    home.set("HOME", "");
    EXPECT_EQ(AppPaths::homeFolder(), account);
}
