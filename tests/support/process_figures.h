#pragma once
// What the benchmarks print (and a few tests bound) of their own process: processor time and
// memory, read from the system.

#include <QByteArray>
#include <QFile>

#include <ctime>

namespace testsupport {

// The processor time this process has used, in ms.
inline double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// VmRSS or VmHWM of this process ("VmRSS:"), in MB.
inline double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts VmHWM again from the present VmRSS, so that it tells the peak of what follows; whether
// the system allows it.
inline bool resetMemoryPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

}  // namespace testsupport
