#pragma once
// The device's description for diagnostics. (Identity and telemetry join it later.)

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class DeviceService {
public:
    static DeviceService &instance();

    // One line: platform and version, then what the hardware probe learned, joined by " · ".
    // The probe runs once per process. Never fails.
    QCoro::Task<QString> describe();

private:
    DeviceService() = default;

    struct Hardware {
        std::optional<QString> cpu;
        int cores = 0;
        std::optional<qint64> ramMb;
        QString osVersion;
    };
    const Hardware &hardware();

    std::optional<Hardware> hardware_;
};
