/*
 * Measures the time from launch to the first painted frame, prints it with the memory in use, and
 * ends the program. installStartupProbe attaches an event filter when the environment variable
 * holds an integer; the first paint event then schedules the report through the event loop.
 */
#include "startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace runner {

namespace {

// Reads the kernel's figure in kB: "VmRSS: 204800 kB" gives 200.0. The result is -1 if the file
// cannot be opened or has no such line.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(qint64 launchMicros, QObject *parent) : QObject(parent), launchMicros_(launchMicros) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // seen_ lets one paint through, so later repaints before the report runs do not schedule
        // another.
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Measured after the event loop has finished painting the whole frame.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        using namespace std::chrono;
        // The launch time must come from the same monotonic clock: 350000 µs between the two
        // prints as 350.0.
        const qint64 now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        std::printf("first_frame_ms=%.1f rss_mb=%.1f\n", (now - launchMicros_) / 1000.0, residentMegabytes());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    qint64 launchMicros_;
    bool seen_ = false;
};

}  // namespace

void installStartupProbe(QWidget *window)
{
    bool ok = false;
    const qint64 launch = qEnvironmentVariable("QUORVEL_STARTUP_PROBE").toLongLong(&ok);
    // An unset or non-numeric variable leaves ok false and the window unwatched. The filter is the
    // window's child and goes with it.
    if (ok)
        window->installEventFilter(new FirstPaintProbe(launch, window));
}

}  // namespace runner
