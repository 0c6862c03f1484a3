// Prints what an engine that answers a move with endless ordinary short lines costs the program:
// its peak memory (VmHWM), the time until the command ends, the processor time spent meanwhile,
// and the size of the transcript left. Then the same for endless short lines on the error output
// while the engine stays silent on its standard output. The engine is a shell that answers
// "name" and then floods; the command's time limit is 20 s. Each case runs in a process of its own,
// so that each peak is its own.
#include "engine/engine_types.h"
#include "engine/katago_process.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using testsupport::runTask;

namespace {

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void flood(const char *name, const QString &script)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("gtp_play.log"));
    KataGoProcess channel(log);
    ChannelTimings timings;
    timings.commandLimit = std::chrono::seconds(20);
    channel.setTimings(timings);
    const QString answersName = QStringLiteral("read l; printf '= KataGo\\n\\n'; read l; ");
    runTask(channel.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), answersName + script}));
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    QString outcome;
    try {
        outcome = QStringLiteral("reply of %1 characters")
                      .arg(runTask(channel.send(QStringLiteral("genmove b")), std::chrono::seconds(60)).size());
    } catch (const GoEngineException &error) {
        outcome = error.message();
    }
    const qint64 ms = clock.elapsed();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%s: peak memory %ld MB, ended after %lld ms (processor %.1f s), transcript %lld KB\n  %s\n", name,
                peakKilobytes() / 1024, static_cast<long long>(ms), cpu,
                static_cast<long long>(QFileInfo(log).size() / 1024), outcome.toLocal8Bit().constData());
    std::fflush(stdout);
    runTask(channel.stop());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (which == QStringLiteral("output")) {
        flood("endless short lines on the output", QStringLiteral("yes 'ordinary engine output line'"));
    } else if (which == QStringLiteral("errors")) {
        flood("endless short lines on the error output", QStringLiteral("yes 'ordinary engine error line' >&2"));
    } else {
        std::printf("at start: peak memory %ld MB\n", peakKilobytes() / 1024);
        std::fflush(stdout);
        for (const char *kind : {"output", "errors"}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kind)});
            one.waitForFinished(-1);
        }
    }
    return 0;
}
