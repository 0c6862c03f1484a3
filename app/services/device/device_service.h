#pragma once
// The installation's anonymous identity and its usage telemetry: one start report with the
// hardware description, named events and engine timings. Telemetry is best effort: nothing here
// fails a caller, nothing is retried, and nothing is sent before init() has given a device id.
// Callers start the reports without waiting (toolkit::startDetached).

#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class DeviceService {
public:
    static DeviceService &instance();

    // Reads "device_id", or makes a new one (and the "fresh_install" marker). Never fails.
    QCoro::Task<> init();

    // None until init() has run.
    const std::optional<QString> &deviceId() const { return identity_.deviceId; }
    // True when this run created the device id.
    bool freshThisRun() const { return identity_.freshThisRun; }

    // One usage event; the payload travels JSON-encoded as one text.
    QCoro::Task<> reportEvent(QString event, std::optional<QJsonObject> payload = std::nullopt);
    // The time one piece of engine work took ("move", "judge", "analysis", "suggest", ...).
    QCoro::Task<> reportPerf(QString kind, int visits, qint64 durationMs);
    // The start report with the hardware description.
    QCoro::Task<> reportOpen();

    // One line: platform and version, then what the hardware probe learned, joined by " · ".
    // The probe runs once per process. Never fails.
    QCoro::Task<QString> describe();

    // Whether the "fresh_install" marker exists (false on any failure).
    QCoro::Task<bool> isFreshInstall();
    // Removes the marker. Never fails.
    QCoro::Task<> clearFreshInstall();

    // A random version-4 UUID in lower-case 8-4-4-4-12 form.
    static QString newDeviceId();

    // Test-only: forgets the device id, as before init(). The hardware description is kept: the
    // machine is the same for every test, and a probe may still be under way.
    void resetForTesting();

private:
    DeviceService() = default;

    // The hardware description, collected once; callers arriving meanwhile share the probe.
    QCoro::Task<QJsonObject> hardware();
    QCoro::Task<> post(QString path, QJsonObject body);

    // The installation's identity as init() learns it; none before: reset by one assignment.
    struct Identity {
        std::optional<QString> deviceId;
        bool freshThisRun = false;
    };
    Identity identity_;
    // The machine's description, kept across resets (see resetForTesting).
    std::optional<QJsonObject> hardware_;
    // Set while a probe runs; notifies when it has stored its result.
    toolkit::ChangeNotifier *probeDone_ = nullptr;
};
