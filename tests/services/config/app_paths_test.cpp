#include "services/config/app_paths.h"
#include "services/config/temp_folder.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "toolkit/user_folders.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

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

// The folders the program makes or makes private: the data folder, the engine's and the support
// folder's (toolkit::makePrivateFolder), the temporary folder. A plain folder ends private, made
// fresh or found with looser rights; a link in its place is the user's, and what it leads to keeps
// its rights. The temporary folder lies in a folder every user writes to: a link there is refused.
TEST(AppPaths, FoldersArePrivateAndALinkedFolderKeepsItsRights)
{
    TempHome home;
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    // Each folder in `base`, which is HOME and the system's temporary folder at once.
    struct Folder {
        const char *what;
        QString name;
        std::function<void(const QString &path)> make;
        bool refusesALink;
    };
    const Folder folders[] = {
        {"the data folder", ".quorvel", [](const QString &) { AppPaths::dataDirNow(); }, false},
        {"the engine's log folder", "logs/katago_logs",
         [](const QString &path) { EXPECT_TRUE(toolkit::makePrivateFolder(path)); }, false},
        {"the temporary folder", "quorvel-" + QString::number(getuid()), [](const QString &) { temp_folder::path(); },
         true},
    };
    struct Case {
        const char *what;
        std::function<void(const QString &folder, const QString &target)> before;
        bool linked;
    };
    const Case cases[] = {
        {"made fresh", [](const QString &, const QString &) {}, false},
        {"a plain folder with a loose mode",
         [](const QString &folder, const QString &) {
             ASSERT_TRUE(QDir().mkpath(folder));
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
         },
         false},
        {"a link to a folder of mode 755",
         [](const QString &folder, const QString &target) {
             ASSERT_TRUE(QDir().mkpath(target));
             ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
             ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
             ASSERT_TRUE(QFile::link(target, folder));
         },
         true},
    };
    int round = 0;
    for (const Case &c : cases) {
        for (const Folder &f : folders) {
            SCOPED_TRACE(std::string(c.what) + ", " + f.what);
            const QString base = home.root() + "/round-" + QString::number(++round);
            ASSERT_TRUE(QDir().mkpath(base));
            home.set("HOME", base);
            home.set("TMPDIR", base);
            const QString path = base + "/" + f.name;
            const QString target = base + "/target";
            c.before(path, target);
            bool refused = false;
            try {
                f.make(path);
            } catch (const std::exception &) {
                refused = true;
            }
            if (!c.linked) {
                EXPECT_FALSE(refused);
                EXPECT_TRUE(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink());
                EXPECT_EQ(modeOf(path), 0700u);
                continue;
            }
            EXPECT_EQ(refused, f.refusesALink);
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_EQ(modeOf(target), 0755u);
        }
    }
}
