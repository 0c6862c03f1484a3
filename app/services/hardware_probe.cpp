/*
 * Extracts the processor name and the memory size from texts the caller has already read, touching
 * no files itself. Both readers look up their line through field() and return none when it is
 * missing or unusable.
 */
#include "services/hardware_probe.h"

#include <QStringList>

#include <cmath>

namespace hardware_probe {

namespace {

// The value of the first "key : value" line whose key (trimmed) matches.
std::optional<QString> field(const QString &text, QStringView key)
{
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A colon at position 0 means an empty key and is passed over.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed().toString();
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> cpuModel(const QString &cpuinfo)
{
    auto name = field(cpuinfo, u"model name");
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

std::optional<qint64> memoryMb(const QString &meminfo)
{
    const auto total = field(meminfo, u"MemTotal");
    if (!total)
        return std::nullopt;
    const QStringList parts = total->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // An empty value leaves ok false, so it is rejected below. "1536 kB" gives 1536 / 1024 = 1.5,
    // which rounds to 2.
    const double kilobytes = parts.isEmpty() ? 0 : parts.first().toDouble(&ok);
    if (!ok || kilobytes <= 0)
        return std::nullopt;
    return qint64(std::round(kilobytes / 1024.0));
}

}  // namespace hardware_probe
