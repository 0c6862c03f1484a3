/*
 * Checks how the diagnostics report is put together from log files: how one file's end is cut,
 * which files are taken and how they share a budget of characters. The plain tests call the two
 * cutting functions through DiagnosticsProbe with bytes and paths of their own. The fixture's
 * tests write files under the log folder first, then run Diagnostics::collect() to its end and
 * compare what follows the device section. Expected texts are built with notice(), so a change to
 * the wording of the cut line belongs there.
 */
#include "services/support/diagnostics.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::runTask;

// Passes its arguments on unchanged, so a test picks the limit or the offset itself instead of
// getting what collect() would use.
struct DiagnosticsProbe {
    static QString tail(const QString &path, qint64 limit) { return Diagnostics::tail(path, limit); }
    static QString tailText(const QByteArray &bytes, qint64 offset) { return Diagnostics::tailText(bytes, offset); }
};

namespace {

// The line expected in front of a cut tail. The number counts bytes, not characters. With four
// digits the line is 14 characters long, and the budget tests count that length too.
QString notice(qint64 skipped)
{
    return QString("…（略去前 %1 字节）").arg(skipped);
}

class DiagnosticsTest : public ::testing::Test {
protected:
    DiagnosticsTest() : logs(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) { QDir().mkpath(logs); }

    // Writes a file under the log folder, `ageSeconds` old.
    QString write(const QString &name, const QByteArray &bytes, int ageSeconds = 0)
    {
        const QString path = logs + "/" + name;
        // The name may hold a folder, as in "gtp_logs/sub/deep.log", so the parent is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The time is set after the content is written and closed, because a later write would
        // move it to now. ReadWrite is needed here: WriteOnly alone would empty the file again.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return path;
    }

    // The report without its device part (heading and device line).
    static QString logPart(const QString &report)
    {
        EXPECT_TRUE(report.startsWith("== 设备 ==\n"));
        // The search starts behind the heading, so it finds the end of the device line, whose text
        // depends on the machine. Without that line feed the result is -1 and the whole report
        // comes back, which fails the caller's comparison.
        const qsizetype deviceLineEnd = report.indexOf('\n', QString("== 设备 ==\n").size());
        return report.mid(deviceLineEnd + 1);
    }

    // Must stay above logs: members are built in this order, and the constructor may ask for the
    // log folder's path only once the temporary home is there.
    testsupport::TempHome home;
    QString logs;
};

}  // namespace

TEST(DiagnosticsTail, CutsAtALineStartAndDecodesUtf8)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        qint64 offset;
        QString expected;
    };
    // The offset is the number of bytes skipped before these. In "tial\nrest\nend\n" at offset 5,
    // everything up to the first line feed goes and "rest\nend" stays. Without a line feed there
    // is no later line to start at, so the text is kept, less any leading rest of a character: B8
    // AD are the last two bytes of 中. The last literal is split because "\xFFb" would read as one
    // longer hex escape.
    const Case cases[] = {
        {"whole file, trailing blanks trimmed", "a\nb\n\n  \n", 0, "a\nb"},
        {"partial first line dropped", "tial\nrest\nend\n", 5, notice(5) + "\nrest\nend"},
        {"no line feed keeps everything", "abcdef", 3, notice(3) + "\nabcdef"},
        {"a cut inside a character starts at the next one", QByteArray("\xB8\xAD") + "中文", 1, notice(1) + "\n中文"},
        {"nothing after the partial line", "partial line\n", 10, notice(10)},
        {"multibyte text read whole", "棋谱 ok\n", 0, "棋谱 ok"},
        {"invalid bytes become replacement characters",
         "a\xFF"
         "b",
         0, QString("a") + QChar(0xFFFD) + "b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticsProbe::tailText(c.bytes, c.offset), c.expected) << c.what;
}

TEST(DiagnosticsTail, UnreadableFileBecomesItsOwnLine)
{
    testsupport::TempHome home;
    const QString secret = home.root() + "/secret.txt";
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("top secret\n");
    file.close();
    const QString linked = home.root() + "/linked.log";
    ASSERT_TRUE(QFile::link(secret, linked));
    const QString named = home.root() + "/second-name.log";
    // A hard link is an ordinary file to look at; what gives it away is its link count of 2.
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(named).constData()), 0);
    // A missing file, a symbolic link and a second name all end as a bracketed failure line, not
    // as an exception or an empty text. The last two lead to a file that could be read.
    for (const QString &path : {QStringLiteral("/nonexistent/gtp_play.log"), linked, named}) {
        const QString text = DiagnosticsProbe::tail(path, 8000);
        EXPECT_TRUE(text.startsWith("(读取失败：")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(")"));
    }
}

TEST_F(DiagnosticsTest, NoLogsGivesTheNoneSection)
{
    EXPECT_EQ(logPart(runTask(Diagnostics::collect())), "\n== 引擎日志 ==\n(无)\n");
}

TEST_F(DiagnosticsTest, LongTranscriptIsCutAndTheShortOneFollowsWhole)
{
    QByteArray play;
    for (int i = 0; play.size() < 20000; ++i)
        play += QByteArray::number(i).rightJustified(63, '-') + '\n';  // 64-byte lines
    // The loop stops at 313 lines, 20032 bytes; the cut to 20000 leaves the last line without its
    // line feed.
    play.truncate(20000);
    const QByteArray analysis = QByteArray(99, 'a') + '\n';
    write("gtp_play.log", play);
    write("gtp_analysis.log", analysis);

    // A tail of 8000 bytes starts at 12000, in the middle of a 64-byte line (12000 / 64 = 187.5).
    // The text therefore starts at 12032, while the notice still says 12000.
    const qsizetype firstLineStart = play.indexOf('\n', 12000) + 1;
    const QString expected = "\n== gtp_play.log ==\n" + notice(12000) + "\n"
                             + QString::fromLatin1(play.mid(firstLineStart)).trimmed() + "\n\n== gtp_analysis.log ==\n"
                             + QString(99, 'a') + "\n";
    EXPECT_EQ(logPart(runTask(Diagnostics::collect())), expected);
}

TEST_F(DiagnosticsTest, LogFoldersGiveTheirNewestLogFileOnly)
{
    const QString outside = home.root() + "/secret.txt";
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("top secret\n");
    secret.close();

    // Written out of age order, and with names that sort differently, so the modification time
    // alone leads to newest.log.
    write("katago_logs/old.log", "old\n", 300);
    write("katago_logs/newest.log", "newest\n", 100);
    write("katago_logs/middle.log", "middle\n", 200);
    write("katago_logs/notes.txt", "notes\n", 0);
    ASSERT_TRUE(QFile::link(outside, logs + "/katago_logs/linked.log"));  // newest of all, but a link
    // Called directly, tail() answers such a path with a failure line; in the report a linked log
    // has no section at all.
    ASSERT_TRUE(QFile::link(outside, logs + "/gtp_play.log"));
    // A second name of the secret, not a link.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(logs + "/gtp_analysis.log").constData()),
              0);
    // Neither folder gives a heading: one holds an empty log, the other has its log a level too
    // deep.
    write("analysis_logs/empty.log", "");
    write("gtp_logs/sub/deep.log", "deep\n");

    EXPECT_EQ(logPart(runTask(Diagnostics::collect())), "\n== newest.log ==\nnewest\n");
}

TEST_F(DiagnosticsTest, BudgetOfTwentyFourThousandCharactersLimitsTheLaterLogs)
{
    // 9000 bytes without a line feed: each tail is the notice and 8000 characters.
    const QByteArray noBreaks(9000, 'x');
    write("gtp_play.log", noBreaks);
    write("gtp_analysis.log", noBreaks);
    write("katago_logs/a.log", noBreaks);
    write("analysis_logs/b.log", noBreaks);

    const QString part = logPart(runTask(Diagnostics::collect()));
    const QString full = notice(1000) + "\n" + QString(8000, 'x');
    // 24000 - 2 × 8015 = 7970 characters left: the third tail is cut to 7970 bytes, and then nothing is left.
    const QString third = notice(1030) + "\n" + QString(7970, 'x');
    // Headings are not counted. The third tail and its notice make 7985 characters, more than the
    // 7970 left, so b.log is left out together with its heading.
    EXPECT_EQ(part, "\n== gtp_play.log ==\n" + full + "\n\n== gtp_analysis.log ==\n" + full + "\n\n== a.log ==\n"
                        + third + "\n");
}

TEST_F(DiagnosticsTest, BudgetCountsCharactersNotBytes)
{
    // 3-byte characters: the first tail takes 8000 bytes but fewer characters, leaving room for a fourth file.
    QByteArray chinese;
    while (chinese.size() < 9001)
        chinese += "中";
    // One leading byte shifts the 3-byte characters, which now start at 1, 4, 7 and so on. The cut
    // at 1001 hits the second byte of one, the next starts at 1003, and 2666 of the 3000 remain.
    chinese.prepend('x');
    chinese.truncate(9001);
    write("gtp_play.log", chinese);
    const QByteArray noBreaks(9000, 'x');
    write("gtp_analysis.log", noBreaks);
    write("katago_logs/a.log", noBreaks);
    write("analysis_logs/b.log", noBreaks);

    const QString part = logPart(runTask(Diagnostics::collect()));
    // 9001 - 8000 = 1001 skipped; the cut lands inside a character, so the tail starts at the next one.
    const QString first = notice(1001) + "\n" + QString("中").repeated(2666);
    EXPECT_TRUE(part.startsWith("\n== gtp_play.log ==\n" + first + "\n\n== gtp_analysis.log ==\n"))
        << part.left(200).toStdString();
    // In numbers: 24000 - 2681 - 2 × 8015 = 5289 characters are left for b.log, so its notice says
    // 3711.
    const qint64 left = 24000 - first.size() - 2 * (notice(1000).size() + 1 + 8000);
    ASSERT_GT(left, 0);
    EXPECT_TRUE(part.endsWith("\n== b.log ==\n" + notice(9000 - left) + "\n" + QString(int(left), 'x') + "\n"))
        << part.right(200).toStdString();
}
