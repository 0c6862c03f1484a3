// The data folder's file layer under faults: a full disk, links and special files, oversized
// files, and the temporaries a kill leaves behind.
#include "services/config/private_file.h"
#include "support/file_checks.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::contentOf;
using testsupport::entries;
using testsupport::put;

// Gives each test an empty folder in a home of its own. `home` is declared before `folder` because
// members are initialised in that order and the path is built from home.root(). The folder is made
// in SetUp() since a fatal ASSERT cannot be used in a constructor.
class PrivateFileTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    QString folder = home.root() + "/folder";
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

}  // namespace

TEST_F(PrivateFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    const QString path = folder + "/pending_games.jsonl";
    private_file::write(path, "old record\n");
    // Both durabilities have to keep the old file, so each is made to fail on the same path in
    // turn.
    for (auto durability : {private_file::Durability::plain, private_file::Durability::synced}) {
        {
            // The limit of 16 bytes is far below the 4096 written, so the write fails part of the
            // way. It ends with this block, so the write after the loop has room again.
            testsupport::FileSizeLimit full(16);
            EXPECT_THROW(private_file::write(path, QByteArray(4096, 'n'), durability), std::runtime_error);
        }
        EXPECT_EQ(contentOf(path), "old record\n");
        // The whole folder is listed, so a temporary under whatever name would show up as a second
        // entry.
        EXPECT_EQ(entries(folder), QStringList{"pending_games.jsonl"});
    }
    private_file::write(path, "new\n", private_file::Durability::synced);
    EXPECT_EQ(contentOf(path), "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A write made ready fails where a full disk fails it, before anything depends on it; made ready,
// it changes nothing until committed, and one dropped leaves nothing behind.
TEST_F(PrivateFileTest, APreparedWriteFailsEarlyAndChangesNothingUntilCommitted)
{
    const QString path = folder + "/pending_games.jsonl";
    private_file::write(path, "old record\n");
    regular_file::WriteOptions options;
    options.mode = 0600;
    options.durability = private_file::Durability::synced;
    {
        // The constructor itself must throw, before any commit(): this is what lets a caller find
        // out early. ADD_FAILURE is reached only if it returns normally.
        testsupport::FileSizeLimit full(16);
        try {
            const regular_file::PreparedWrite never(path, QByteArray(4096, 'n'), options);
            ADD_FAILURE() << "a full disk was not met";
        } catch (const regular_file::Error &error) {
            EXPECT_EQ(error.kind(), regular_file::Error::Kind::io);
            // EFBIG is what the system reports for a file grown past its size limit; the code has
            // to reach the caller unchanged.
            EXPECT_EQ(error.code(), EFBIG);
        }
    }
    EXPECT_EQ(entries(folder), QStringList{"pending_games.jsonl"});
    {
        // Goes out of scope without commit(). The old text is compared while the write is ready
        // and again after it is dropped, and the folder must then hold one file.
        regular_file::PreparedWrite dropped(path, "dropped\n", options);
        EXPECT_EQ(contentOf(path), "old record\n");
    }
    EXPECT_EQ(contentOf(path), "old record\n");
    EXPECT_EQ(entries(folder), QStringList{"pending_games.jsonl"});
    regular_file::PreparedWrite kept(path, "kept\n", options);
    // Ready but not committed: a reader still sees the old text until the next line.
    EXPECT_EQ(contentOf(path), "old record\n");
    kept.commit();
    EXPECT_EQ(contentOf(path), "kept\n");
    EXPECT_EQ(entries(folder), QStringList{"pending_games.jsonl"});
}

TEST_F(PrivateFileTest, LinksAndSpecialFilesAreNeitherReadNorWrittenThrough)
{
    const QString outside = home.root() + "/outside";
    put(outside, "secret outside the folder");
    const QString token = folder + "/token";
    // The link has the name of a real data file. Reading it would give away what lies outside the
    // folder and writing it would overwrite that, so both must throw.
    ASSERT_TRUE(QFile::link(outside, token));
    EXPECT_THROW(private_file::readTrimmed(token), std::runtime_error);
    EXPECT_THROW(private_file::write(token, "new-token"), std::runtime_error);
    EXPECT_EQ(contentOf(outside), "secret outside the folder");
    private_file::remove(token);  // the link goes, its target stays
    EXPECT_FALSE(QFileInfo(token).isSymLink());
    EXPECT_EQ(contentOf(outside), "secret outside the folder");

    const QString zero = folder + "/device_id";
    // /dev/zero has no end, so a read that followed the link and waited for the end of the file
    // would never return.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    EXPECT_THROW(private_file::read(zero, private_file::kSmallFile), std::runtime_error);

    // A FIFO with no writer would block an ordinary open for ever.
    const QString fifo = folder + "/notice_banner_shows";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(private_file::read(fifo, private_file::kDocumentFile), std::runtime_error);
    EXPECT_THROW(private_file::write(fifo, "{}"), std::runtime_error);
    EXPECT_LT(clock.elapsed(), 5000);

    // A folder in the place of a file is an error too, not a missing value.
    EXPECT_THROW(private_file::read(folder, private_file::kSmallFile), std::runtime_error);
}

TEST_F(PrivateFileTest, ReadsAreCappedAndMissingFilesAreNoValue)
{
    const QString path = folder + "/token";
    // A missing file gives nullopt and does not throw, so callers can tell "nothing saved yet"
    // from a file that is refused.
    EXPECT_EQ(private_file::read(path, 10), std::nullopt);
    EXPECT_EQ(private_file::readTrimmed(path), std::nullopt);
    put(path, QByteArray(10, 'a'));
    // The limit is inclusive: 10 bytes pass a limit of 10, and 11 throw instead of coming back cut
    // short.
    EXPECT_EQ(private_file::read(path, 10), QByteArray(10, 'a'));
    put(path, QByteArray(11, 'a'));
    EXPECT_THROW(private_file::read(path, 10), std::runtime_error);
    // readTrimmed() takes no limit from the caller but has one of its own, which 102400 bytes
    // exceed.
    put(path, QByteArray(100 * 1024, 'a'));
    EXPECT_THROW(private_file::readTrimmed(path), std::runtime_error);
    // A file of nothing but white space counts as having no value, the same as a missing one.
    put(path, "  \n");
    EXPECT_EQ(private_file::readTrimmed(path), std::nullopt);
}

TEST_F(PrivateFileTest, TemporariesOfUnfinishedWritesAreRecognisedAndRemoved)
{
    struct Case {
        const char *name;
        bool leftover;
    };
    // The names that lie in the same folder. "my_notes.a1b2c3" counts as a leftover because
    // "my_notes" is here; "resume_game_42.json" is not, and its temporary is known by the form of
    // the name alone. "token.tmp.short" fails by its ending, five characters where the recognised
    // ones have six.
    const QStringList siblings{"token", "my_notes"};
    const Case cases[] = {
        {"token.tmp.Ab12Cd", true},            // ours
        {"anything.tmp.zzzzzz", true},         // ours, whatever the file
        {"resume_game_42.json.Xy98Qw", true},  // a QSaveFile's, of a known file
        {"pending_games.jsonl.a1b2c3", true},
        {"my_notes.a1b2c3", true},  // a QSaveFile's, beside its file
        {"token", false},
        {"pending_games.jsonl", false},  // ".jsonl" looks like a suffix; the base is no file
        {"holiday.a1b2c3", false},       // no such file, no known name
        {"token.tmp.short", false},
        {"quorvel.lock", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(private_file::isLeftoverTemporary(c.name, siblings), c.leftover) << c.name;

    // The same rules on a real folder: of these five files only "token.tmp.Ab12Cd" and
    // "resume_game.json.Q1w2E3" go. "holiday.a1b2c3" stays, since no "holiday" lies beside it, so
    // a user's file with such an ending is not lost.
    for (const char *name :
         {"token", "token.tmp.Ab12Cd", "resume_game.json", "resume_game.json.Q1w2E3", "holiday.a1b2c3"})
        put(folder + "/" + name, "x");
    put(home.root() + "/elsewhere", "x");
    ASSERT_TRUE(QFile::link(home.root() + "/elsewhere", folder + "/stone_labels.tmp.Ab12Cd"));  // a link: kept
    private_file::removeLeftoverTemporaries(folder);
    EXPECT_EQ(entries(folder), (QStringList{"holiday.a1b2c3", "resume_game.json", "stone_labels.tmp.Ab12Cd", "token"}));
}
