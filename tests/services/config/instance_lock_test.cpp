// One running program per data folder: a second start is refused while the first runs, and a
// lock left by a killed program does not keep the folder locked.
#include "services/config/instance_lock.h"
#include "support/temp_home.h"

#include <QFile>
#include <QLockFile>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(InstanceLock, ASecondProgramOnTheFolderIsRefusedUntilTheFirstEnds)
{
    testsupport::TempHome home;
    const QString folder = home.root();
    auto first = std::make_unique<InstanceLock>(folder);
    ASSERT_TRUE(first->held());
    EXPECT_FALSE(InstanceLock(folder).held());
    first.reset();
    EXPECT_TRUE(InstanceLock(folder).held());
}

TEST(InstanceLock, ALockLeftByAKilledProgramIsTakenOver)
{
    testsupport::TempHome home;
    const QString folder = home.root();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Takes the lock and dies without releasing it, as under kill -9.
        QLockFile lock(folder + "/quorvel.lock");
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(folder + "/quorvel.lock"));
    EXPECT_TRUE(InstanceLock(folder).held());
}
