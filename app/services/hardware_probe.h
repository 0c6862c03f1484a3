#pragma once
// Readers of the Linux facts behind the device description, as pure functions of the file texts.

#include <QString>

#include <optional>

namespace hardware_probe {

// The first "model name" of /proc/cpuinfo, trimmed; none when absent or empty.
std::optional<QString> cpuModel(const QString &cpuinfo);

// MemTotal of /proc/meminfo in megabytes, rounded half away from zero; none when absent or not positive.
std::optional<qint64> memoryMb(const QString &meminfo);

}  // namespace hardware_probe
