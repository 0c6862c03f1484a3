/*
 * Lays out the folders and files an engine test needs and reads back what the engines did. Placing
 * an engine or a file first makes the parent folder, so callers may name paths in any order, and
 * layRuntime() is built from these same steps. The process queries scan /proc afresh on each call
 * and keep no state, so an answer holds only for the moment of the call. The transcript functions
 * work in two stages: entries without their prefix, then the commands picked out of them.
 */
#include "engine_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

EngineSandbox::EngineSandbox()
{
    QDir().mkpath(executableDir());
}

EnginePlaces EngineSandbox::places() const
{
    return {executableDir(), home(), support(), brewPrefixes()};
}

QString EngineSandbox::standinPath()
{
    return QStringLiteral(QUORVEL_STANDIN_KATAGO);
}

void EngineSandbox::placeEngine(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::link() does not overwrite, so an engine placed here earlier must go first. Removing a
    // link leaves its target alone.
    QFile::remove(path);
    QFile::link(standinPath(), path);
}

void EngineSandbox::placeModel(const QString &path) const
{
    writeFile(path, "placeholder network for tests\n");
}

void EngineSandbox::writeFile(const QString &path, const QByteArray &content) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void EngineSandbox::layRuntime(bool withTemplate) const
{
    placeEngine(runtime() + QStringLiteral("/katago"));
    placeModel(runtime() + QStringLiteral("/models/normal.bin.gz"));
    placeModel(runtime() + QStringLiteral("/models/human.bin.gz"));
    if (withTemplate)
        writeFile(runtime() + QStringLiteral("/quorvel_gtp.cfg"),
                  readFile(QStringLiteral(QUORVEL_RUNTIME_TEMPLATE)).toUtf8());
}

QString EngineSandbox::readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty text. The process scans rely on this when a process ends
    // between the listing and the read.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QList<qint64> engineChildPids()
{
    const QString parent = QString::number(getpid());
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString stat = EngineSandbox::readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // pid (comm) state ppid ...
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        if (close < 0)
            continue;
        // The name may itself hold parentheses, hence the search for the last one. "42 (katago) S
        // 7 ..." gives the name "katago", then "S" as rest[0] and the parent 7 as rest[1].
        const QString comm = stat.mid(stat.indexOf(QLatin1Char('(')) + 1, close - stat.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = stat.mid(close + 2).split(QLatin1Char(' '));
        // State Z is a process that has exited but was not yet reaped, so it does not count as
        // alive.
        if (rest.size() > 1 && comm == QStringLiteral("katago") && rest[1] == parent && rest[0] != QStringLiteral("Z"))
            pids.append(entry.toLongLong());
    }
    return pids;
}

int liveEngineChildren()
{
    return int(engineChildPids().size());
}

int liveEnginesUsing(const QString &text)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString base = QStringLiteral("/proc/") + entry;
        const QString stat = EngineSandbox::readFile(base + QStringLiteral("/stat"));
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        // The text is cut just before the closing parenthesis, so "(katago" at its end matches the
        // whole name and not a longer one ending in katago.
        if (close < 0 || !stat.left(close).endsWith(QStringLiteral("(katago"))
            || stat.mid(close + 2, 1) == QStringLiteral("Z"))
            continue;
        // The kernel separates arguments with NUL bytes, so `text` has to lie within a single
        // argument to match.
        if (EngineSandbox::readFile(base + QStringLiteral("/cmdline")).contains(text))
            ++count;
    }
    return count;
}

QStringList transcriptEntries(const QString &path)
{
    QStringList entries;
    for (const QString &line : EngineSandbox::readFile(path).split(QLatin1Char('\n'))) {
        // The first 13 characters are the stamp. Shorter lines, such as the empty one after the
        // last newline, are dropped.
        if (line.size() > 13)
            entries.append(line.mid(13));
    }
    return entries;
}

QStringList transcriptCommands(const QString &path)
{
    QStringList commands;
    for (const QString &entry : transcriptEntries(path)) {
        // The entry ">> quit" gives "quit"; entries with another prefix are left out.
        if (entry.startsWith(QStringLiteral(">> ")))
            commands.append(entry.mid(3));
    }
    return commands;
}
