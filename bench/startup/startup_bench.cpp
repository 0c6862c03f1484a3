// Starts the host and a bare Qt window (the floor: one label, linked with Qt Widgets alone) in
// turn, several times each (offscreen unless QT_QPA_PLATFORM says otherwise, in a scratch HOME),
// and prints, per run and as medians, the time from launch to the window's first painted frame and
// the resident memory at that moment, as their start-up probe reports them, then the host's
// medians as multiples of the floor's beside the goal (1.3 times the time, twice the memory).
// Usage: startup_bench [runs] [path to quorvel] [path to the bare window]

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample {
    double firstFrameMs;
    double rssMb;
};

std::optional<Sample> runOnce(const QString &host, const QString &home)
{
    using namespace std::chrono;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home);  // private to the user, as Qt wants it
    const qint64 launch = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    env.insert("QUORVEL_STARTUP_PROBE", QString::number(launch));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(host, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    static const QRegularExpression line(R"(first_frame_ms=([\d.]+) rss_mb=([\d.]+))");
    const auto match = line.match(QString::fromUtf8(process.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return Sample{match.captured(1).toDouble(), match.captured(2).toDouble()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Program {
    const char *name;
    QString path;
    std::vector<double> frames;
    std::vector<double> memory;
};

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Program host{"quorvel", argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORVEL_HOST), {}, {}};
    Program bare{"bare window",
                 argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QUORVEL_BARE_WINDOW),
                 {},
                 {}};
    QTemporaryDir home;

    // Warm-up: file cache, first-run files in the scratch HOME.
    runOnce(host.path, home.path());
    runOnce(bare.path, home.path());
    // Taken in turn, so that a change of the machine's load falls on both alike.
    for (int i = 1; i <= runs; ++i) {
        for (Program *program : {&host, &bare}) {
            const auto sample = runOnce(program->path, home.path());
            if (!sample) {
                std::fprintf(stderr, "run %d: %s printed no start-up figures\n", i, program->name);
                return 1;
            }
            std::printf("run %d %-11s first_frame_ms=%.1f rss_mb=%.1f\n", i, program->name, sample->firstFrameMs,
                        sample->rssMb);
            program->frames.push_back(sample->firstFrameMs);
            program->memory.push_back(sample->rssMb);
        }
    }
    const double hostFrame = median(host.frames);
    const double hostMemory = median(host.memory);
    const double bareFrame = median(bare.frames);
    const double bareMemory = median(bare.memory);
    std::printf("median of %d runs: quorvel     first_frame_ms=%.1f rss_mb=%.1f\n", runs, hostFrame, hostMemory);
    std::printf("median of %d runs: bare window first_frame_ms=%.1f rss_mb=%.1f\n", runs, bareFrame, bareMemory);
    const double frameRatio = hostFrame / bareFrame;
    const double memoryRatio = hostMemory / bareMemory;
    std::printf("quorvel / bare window: first frame %.2fx (goal at most 1.30x: %s), resident memory %.2fx "
                "(goal at most 2.00x: %s)\n",
                frameRatio, frameRatio <= 1.3 ? "met" : "missed", memoryRatio, memoryRatio <= 2.0 ? "met" : "missed");
    return 0;
}
