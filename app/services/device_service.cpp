/*
 * Builds the one-line device description from facts gathered on first use and kept for the life of
 * the process. describe() asks hardware() for the cached facts and appends a part for each one
 * that was found. The cache has no lock, so calls must not overlap on different threads.
 */
#include "services/device_service.h"

#include "services/app_version.h"
#include "services/hardware_probe.h"

#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

namespace {

QString readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

DeviceService &DeviceService::instance()
{
    static DeviceService *service = new DeviceService;  // never destroyed
    return *service;
}

const DeviceService::Hardware &DeviceService::hardware()
{
    // The facts are gathered in a local and stored in one assignment. The returned reference
    // points into the member, which is not reassigned once set.
    if (!hardware_) {
        Hardware found;
        found.cpu = hardware_probe::cpuModel(readProcFile(QStringLiteral("/proc/cpuinfo")));
        found.cores = QThread::idealThreadCount();
        found.ramMb = hardware_probe::memoryMb(readProcFile(QStringLiteral("/proc/meminfo")));
        found.osVersion = QSysInfo::prettyProductName();
        hardware_ = found;
    }
    return *hardware_;
}

QCoro::Task<QString> DeviceService::describe()
{
    // Nothing is awaited here, so the reference is not held across a suspension.
    const Hardware &hw = hardware();
    QStringList parts{QStringLiteral("平台 ") + QLatin1String(app_version::kPlatform),
                      QStringLiteral("版本 ") + QLatin1String(app_version::kVersionWithBuild)};
    if (hw.cpu)
        parts << QStringLiteral("CPU ") + *hw.cpu;
    if (hw.cores > 0)
        parts << QString::number(hw.cores) + QStringLiteral(" 核");
    if (hw.ramMb)
        parts << QStringLiteral("内存 ") + QString::number(*hw.ramMb) + QStringLiteral("MB");
    if (!hw.osVersion.isEmpty())
        parts << QStringLiteral("系统 ") + hw.osVersion;
    co_return parts.join(QStringLiteral(" · "));
}
