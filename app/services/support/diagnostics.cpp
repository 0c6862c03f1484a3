/*
 * Builds the report in two guarded halves, the device line and then the log tails, so a failure in
 * one keeps what the other gave. logFiles() picks the candidates, tail() opens and reads the end
 * of each, and tailText() turns those bytes into readable text. collect() shares one budget among
 * the files in the order logFiles() lists them, so earlier files are served first.
 */
#include "services/support/diagnostics.h"

#include "services/device/device_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three full tails of 8000 use up the whole budget, although up to five files can be listed;
// shorter tails leave room for the later ones.
constexpr qint64 kLogBudget = 24000;
constexpr qint64 kPerFileLimit = 8000;

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// A plain file with one name only: a link, or a second name of some other file, could lift any
// file of the user into a report that leaves the machine.
bool plainSingleFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

bool isPlainSingleFile(const QString &path)
{
    struct stat status {};
    // lstat looks at the name itself, where stat would follow a link and describe its target.
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && plainSingleFile(status);
}

}  // namespace

QCoro::Task<QString> Diagnostics::collect()
{
    QString report = QStringLiteral("== 设备 ==\n");
    try {
        report += co_await deviceLine() + QLatin1Char('\n');
    } catch (const std::exception &error) {
        report += QStringLiteral("(设备信息收集失败：") + errorText(error) + QStringLiteral(")\n");
    }

    try {
        const QStringList files = logFiles();
        if (files.isEmpty()) {
            report += QStringLiteral("\n== 引擎日志 ==\n(无)\n");
            co_return report;
        }
        qint64 budget = kLogBudget;
        for (const QString &path : files) {
            // The budget can drop below zero, because tailText() may put a note before the text
            // and that note is counted too.
            if (budget < 1)
                break;
            const QString text = tail(path, qMin(budget, kPerFileLimit));
            // An empty log gets no heading. A read failure does, because tail() answers it as
            // text.
            if (text.isEmpty())
                continue;
            report += QStringLiteral("\n== ") + QFileInfo(path).fileName() + QStringLiteral(" ==\n") + text
                      + QLatin1Char('\n');
            // Counted in characters while the limit for tail() is in bytes: 8000 bytes of
            // three-byte Chinese characters cost only about 2700 here.
            budget -= text.size();
        }
    } catch (const std::exception &error) {
        report += QStringLiteral("\n(引擎日志收集失败：") + errorText(error) + QStringLiteral(")\n");
    }
    co_return report;
}

QCoro::Task<QString> Diagnostics::deviceLine()
{
    co_return co_await DeviceService::instance().describe();
}

QStringList Diagnostics::logFiles()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    const QDir base(folder);
    QStringList files;
    for (const char *name : {"gtp_play.log", "gtp_analysis.log"}) {
        const QString path = base.filePath(QLatin1String(name));
        if (isPlainSingleFile(path))
            files << path;
    }
    for (const char *name : {"katago_logs", "analysis_logs", "gtp_logs"}) {
        const QFileInfo dirInfo(base.filePath(QLatin1String(name)));
        // isDir() follows links, so a linked folder has to be ruled out separately.
        if (dirInfo.isSymLink() || !dirInfo.isDir())
            continue;
        const QFileInfoList entries =
            QDir(dirInfo.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
        // Sorted newest first, so the first entry that passes is the newest usable log and the
        // search of this folder stops there.
        for (const QFileInfo &entry : entries) {
            if (entry.filePath().endsWith(QLatin1String(".log")) && isPlainSingleFile(entry.filePath())) {
                files << entry.filePath();
                break;
            }
        }
    }
    return files;
}

QString Diagnostics::tail(const QString &path, qint64 limit)
{
    QFile file(path);
    const auto failed = [&file] { return QStringLiteral("(读取失败：") + file.errorString() + QLatin1Char(')'); };
    // Opened without following a link, and read only when it is a plain file with one name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // A link as the last part of the path ends here, because O_NOFOLLOW makes the open fail.
    if (fd < 0)
        return QStringLiteral("(读取失败：") + QString::fromLocal8Bit(strerror(errno)) + QLatin1Char(')');
    struct stat status {};
    // Asks the open descriptor, not the path, so a file swapped in since logFiles() looked is
    // judged as what will really be read. O_NONBLOCK lets a named pipe get this far without
    // waiting for a writer, and it is refused here.
    if (fstat(fd, &status) != 0 || !plainSingleFile(status)) {
        ::close(fd);
        return QStringLiteral("(读取失败：不是普通文件)");
    }
    // From a successful open on, the QFile owns the descriptor and closes it on every return;
    // until then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed();
    }
    const qint64 length = file.size();
    if (length <= 0)
        return QString();
    // A file of 20000 bytes with a limit of 8000 is read from 12000; one within the limit is read
    // whole.
    const qint64 start = limit < length ? length - limit : 0;
    if (!file.seek(start))
        return failed();
    const QByteArray bytes = file.readAll();
    // readAll() also returns after an error, with whatever it got, so only error() tells a failure
    // from a short file.
    if (file.error() != QFileDevice::NoError)
        return failed();
    return tailText(bytes, start);
}

QString Diagnostics::tailText(QByteArray bytes, qint64 startOffset)
{
    if (startOffset > 0) {
        // Reading from the middle usually lands inside a line, so everything up to the first line
        // feed goes: "ror\nnext" becomes "next".
        const qsizetype lineFeed = bytes.indexOf('\n');
        if (lineFeed >= 0) {
            bytes.remove(0, lineFeed + 1);
        } else {
            // No line start to cut at: at least start on a character, not inside one.
            qsizetype skip = 0;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, which has at most three of
            // them. A three-byte character cut after its first byte leaves two, and both are
            // skipped.
            while (skip < bytes.size() && skip < 3 && (uchar(bytes[skip]) & 0xC0) == 0x80)
                ++skip;
            bytes.remove(0, skip);
        }
    }
    QString text = QString::fromUtf8(bytes);  // invalid sequences become U+FFFD
    if (startOffset > 0)
        text = QStringLiteral("…（略去前 ") + QString::number(startOffset) + QStringLiteral(" 字节）\n") + text;
    // Only the end is trimmed, so the first line keeps its indentation. A short file of nothing
    // but white space becomes empty and collect() leaves it out.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}
