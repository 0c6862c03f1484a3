// Starts the host several times (offscreen unless QT_QPA_PLATFORM says otherwise, in a scratch
// HOME) and prints, per run and as medians, the time from launch to the window's first painted
// frame and the resident memory at that moment, as the host's start-up probe reports them.
// Usage: startup_bench [runs] [path to quorvel]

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

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORVEL_HOST);
    QTemporaryDir home;

    runOnce(host, home.path());  // warm-up: file cache, first-run files in the scratch HOME
    std::vector<double> frames;
    std::vector<double> memory;
    for (int i = 1; i <= runs; ++i) {
        const auto sample = runOnce(host, home.path());
        if (!sample) {
            std::fprintf(stderr, "run %d: the host printed no start-up figures\n", i);
            return 1;
        }
        std::printf("run %d: first_frame_ms=%.1f rss_mb=%.1f\n", i, sample->firstFrameMs, sample->rssMb);
        frames.push_back(sample->firstFrameMs);
        memory.push_back(sample->rssMb);
    }
    std::printf("median of %d runs: first_frame_ms=%.1f rss_mb=%.1f (aim: under 300 ms and 150 MB)\n", runs,
                median(frames), median(memory));
    return 0;
}
