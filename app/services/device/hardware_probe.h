#pragma once
// The Linux facts behind the device description: pure readers of /proc, /sys and lspci texts,
// the rules that turn them into the description's keys, and the collection itself.

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace hardware_probe {

// The first "model name" of /proc/cpuinfo, trimmed; none when absent or empty.
std::optional<QString> cpuModel(const QString &cpuinfo);

// MemTotal of /proc/meminfo in megabytes, rounded half away from zero; none when absent or not positive.
std::optional<qint64> memoryMb(const QString &meminfo);

// "arm64" when the lower-cased text names an ARM processor ("arm", "aarch64"), "x64" for "x86"
// or "x64", else none.
std::optional<QString> archFrom(const QString &text);

// The display controllers named in `lspci` output, in first-seen order, each once.
QStringList gpuNames(const QString &lspci);
// The names joined by " + ", cut to 117 characters and "..." when longer than 120.
QString joinGpuNames(const QStringList &names);

// The machine's model from the firmware's texts (DMI product name, else the device tree's model).
std::optional<QString> machineModel(const QString &dmiProductName, const QString &deviceTreeModel);

// The one-line description of a collected map ("平台 macos · 版本 ... · CPU ... · 8 核 ...").
QString describe(const QJsonObject &hw);

// Collects the map: keys "cores", "model", "osVersion", "ramMb", "arch", "cpu", "gpu", each only
// when found. `lspciLimit` bounds the lspci child, which is killed when it runs out. Never fails:
// failures are printed and the keys found so far are kept.
QCoro::Task<QJsonObject> collect(std::chrono::milliseconds lspciLimit);

}  // namespace hardware_probe
