// Prints what an engine that answers a move with endless ordinary short lines costs the program:
// its peak memory (VmHWM), the time until the command ends, the processor time spent meanwhile,
// and the size of the transcript left. Then the same for endless short lines on the error output
// while the engine stays silent on its standard output. The engine is a shell that answers
// "name" and then floods; the command's time limit is 20 s. Each case runs in a process of its own,
// so that each peak is its own.
//
// The two floods over 30 s: the stand-in engine writing endless short lines on its error output
// while it answers a command every 250 ms ("errors-30s"), and a shell flooding its standard output
// while no command is asked ("idle-output-30s"): the processor time and the bytes this process
// wrote in those 30 s, the transcript left, and what became of the engine.
#include "engine/engine_types.h"
#include "engine/katago_process.h"
#include "process_figures.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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

// The bytes this thread (the program's one, which writes the transcript) has written through
// system calls; the process's own count would take in the engine's writes once it is reaped.
long long bytesWritten()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

void overThirtySeconds(const char *name, const QString &program, const QStringList &arguments, bool commands)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("gtp_play.log"));
    KataGoProcess channel(log);
    runTask(channel.start(program, arguments));
    const double cpuBefore = testsupport::cpuMs();
    const long long writtenBefore = bytesWritten();
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    QString outcome = QStringLiteral("still running");
    qint64 stoppedAt = -1;
    double cpuAtStop = 0;
    for (int i = 0; clock.elapsed() < 30000; ++i) {
        if (stoppedAt < 0 && channel.status() != EngineStatus::ready) {
            stoppedAt = clock.elapsed();
            cpuAtStop = (testsupport::cpuMs() - cpuBefore) / 1000;
        }
        if (commands && channel.status() == EngineStatus::ready) {
            try {
                runTask(channel.send(i % 2 ? QStringLiteral("undo") : QStringLiteral("play b D4")));
                ++answered;
            } catch (const GoEngineException &) {}
        }
        // An event loop of its own, as the application's: what is deleted later is deleted.
        QEventLoop pause;
        QTimer::singleShot(250, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (channel.failure() && outcome == QStringLiteral("still running"))
        outcome = QStringLiteral("stopped after about %1 ms (processor %2 s until then): %3")
                      .arg(stoppedAt)
                      .arg(cpuAtStop, 0, 'f', 1)
                      .arg(channel.failure()->text());
    const double cpu = (testsupport::cpuMs() - cpuBefore) / 1000;
    const long long written = bytesWritten() - writtenBefore;
    std::printf("%s: processor %.1f s of 30 s (%.0f%% of a core), %.1f MB written, transcript %lld KB, "
                "%d commands answered\n  %s\n",
                name, cpu, cpu / 30 * 100, double(written) / (1 << 20),
                static_cast<long long>(QFileInfo(log).size() / 1024), answered, outcome.toLocal8Bit().constData());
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
    } else if (which == QStringLiteral("errors-30s")) {
#ifdef QUORVEL_STANDIN_KATAGO
        QTemporaryDir dir;
        const QString model = dir.filePath(QStringLiteral("normal.bin.gz"));
        const QString config = dir.filePath(QStringLiteral("play.cfg"));
        QFile(model).open(QIODevice::WriteOnly);
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("maxVisits = 40\n");
        file.close();
        qputenv("QUORVEL_FAKE_KATAGO_FLOOD_ERRORS", "1");
        overThirtySeconds("endless error lines while every command is answered", QStringLiteral(QUORVEL_STANDIN_KATAGO),
                          {QStringLiteral("gtp"), QStringLiteral("-model"), model, QStringLiteral("-config"), config},
                          true);
#endif
    } else if (which == QStringLiteral("idle-output-30s")) {
        overThirtySeconds("endless output lines while no command is asked", QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("read l; printf '= KataGo\\n\\n'; yes 'ordinary engine output line'")},
                          false);
    } else {
        std::printf("at start: peak memory %ld MB\n", peakKilobytes() / 1024);
        std::fflush(stdout);
        for (const char *kind : {"output", "errors", "errors-30s", "idle-output-30s"}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kind)});
            one.waitForFinished(-1);
        }
    }
    return 0;
}
