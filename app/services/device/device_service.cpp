/*
 * Gives the installation a random id kept in the data folder and sends usage reports that carry
 * it. init() has to come first: until it has set the id, the report methods return without
 * sending. Each report builds a JSON body and ends in post(), which logs a failure and goes on.
 * The hardware details are probed once, shared by callers that ask meanwhile, and cached for later
 * ones.
 */
#include "services/device/device_service.h"

#include "services/backend/backend_request.h"
#include "services/config/app_paths.h"
#include "services/config/app_version.h"
#include "services/config/private_file.h"
#include "services/device/hardware_probe.h"
#include "toolkit/process_reset.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <array>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Connecting, sending and the response head each within 5 s, the body with no pause over 5 s and
// the whole report within 15 s: a slow backend leaves nothing hanging.
const backend::Limits kReportLimits{5s, 5s, 5s, 15s};
constexpr std::chrono::milliseconds kLspciLimit = 5s;

void print(const QString &text, const std::exception &error)
{
    qWarning().noquote() << text + QString::fromUtf8(error.what());
}

}  // namespace

namespace {
DeviceService *made = nullptr;  // by instance(); never destroyed
[[maybe_unused]] const bool deviceResets = toolkit::onProcessResetOnceMade("DeviceService", made);
}  // namespace

DeviceService &DeviceService::instance()
{
    static DeviceService *service = made = new DeviceService;
    return *service;
}

QString DeviceService::newDeviceId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char *>(words.data()), 16);
    // These two bytes mark a random (version 4) UUID: byte 6 keeps its low four bits, so 0xAB
    // becomes 0x4B, and byte 8 keeps its low six, so 0xFF becomes 0xBF.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    // The 32 hex digits are cut 8-4-4-4-12, which makes 36 characters with the hyphens.
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QCoro::Task<> DeviceService::init()
{
    try {
        const QString path = co_await AppPaths::file(QStringLiteral("device_id"));
        // A device_id that is no regular file or is too large throws here, which leads to the
        // outer catch: the run gets an unsaved id and is not marked fresh.
        if (auto saved = private_file::readTrimmed(path)) {
            identity_.deviceId = saved;
            co_return;
        }
        // The marker is written before the id. If the program dies between the two, the next start
        // finds no id and comes through here again; in the other order the marker would be lost
        // for good.
        identity_.freshThisRun = true;
        try {
            private_file::write(co_await AppPaths::file(QStringLiteral("fresh_install")), "1");
        } catch (const std::exception &error) {
            print(QStringLiteral("DeviceService 写 fresh_install 失败："), error);
        }
        const QString id = newDeviceId();
        try {
            private_file::write(path, id.toUtf8());
        } catch (const std::exception &error) {
            print(QStringLiteral("DeviceService 写 device_id 失败："), error);
        }
        // Set even when the write above failed: this run reports under the new id, and the next
        // start makes another.
        identity_.deviceId = id;
    } catch (const std::exception &error) {
        print(QStringLiteral("DeviceService.init 失败："), error);
        // An id left by an earlier init() is kept, so reports within one run do not change
        // identity.
        if (!identity_.deviceId)
            identity_.deviceId = newDeviceId();
    }
}

void DeviceService::resetForTesting()
{
    identity_ = {};
}

QCoro::Task<> DeviceService::post(QString path, QJsonObject body)
{
    if (!identity_.deviceId)
        co_return;
    try {
        co_await backend::send(backend::Request::postJson(path, QJsonDocument(body), kReportLimits));
    } catch (const std::exception &error) {
        print(QStringLiteral("DeviceService 上报失败（已忽略）") + path + QStringLiteral("："), error);
    }
}

QCoro::Task<> DeviceService::reportEvent(QString event, std::optional<QJsonObject> payload)
{
    if (!identity_.deviceId)
        co_return;
    // The payload travels as a string of compact JSON, not as a nested object: {"a":1} is sent as
    // the text "{\"a\":1}".
    QJsonObject body{{QStringLiteral("deviceId"), *identity_.deviceId}, {QStringLiteral("event"), event}};
    if (payload)
        body.insert(QStringLiteral("payload"),
                    QString::fromUtf8(QJsonDocument(*payload).toJson(QJsonDocument::Compact)));
    co_await post(QStringLiteral("/api/quorvel/stat/event"), body);
}

QCoro::Task<> DeviceService::reportPerf(QString kind, int visits, qint64 durationMs)
{
    if (!identity_.deviceId)
        co_return;
    const QJsonObject body{{QStringLiteral("deviceId"), *identity_.deviceId},
                           {QStringLiteral("kind"), kind},
                           {QStringLiteral("visits"), visits},
                           {QStringLiteral("durationMs"), durationMs}};
    co_await post(QStringLiteral("/api/quorvel/stat/perf"), body);
}

QCoro::Task<> DeviceService::reportOpen()
{
    if (!identity_.deviceId)
        co_return;
    const QJsonObject hw = co_await hardware();
    QJsonObject body{{QStringLiteral("deviceId"), *identity_.deviceId},
                     {QStringLiteral("platform"), QLatin1String(app_version::kPlatform)},
                     {QStringLiteral("appVersion"), QLatin1String(app_version::kVersionWithBuild)}};
    // insert() replaces an existing key, so a hardware entry named like one of the three above
    // would win.
    for (auto it = hw.begin(); it != hw.end(); ++it)
        body.insert(it.key(), it.value());
    co_await post(QStringLiteral("/api/quorvel/stat/open"), body);
}

QCoro::Task<QJsonObject> DeviceService::hardware()
{
    // An explicit copy, since QCoro 0.8 would move from the cached object and leave it empty for
    // the next caller.
    if (hardware_)
        co_return QJsonObject(*hardware_);
    if (probeDone_) {
        // Another caller's probe is under way: wait for its result instead of running a second one.
        co_await qCoro(probeDone_, &toolkit::ChangeNotifier::changed);
        co_return hardware_.value_or(QJsonObject());
    }
    // A non-null probeDone_ is the sign that a probe is running. It is set before the first wait,
    // so a call that arrives during the probe joins it.
    probeDone_ = new toolkit::ChangeNotifier;
    QJsonObject found = co_await hardware_probe::collect(kLspciLimit);
    hardware_ = found;
    // The result is stored and the pointer cleared before the waiters are told, because they read
    // hardware_ as soon as they resume. The notifier is deleted later, from the event loop, as it
    // may still be in use by those it wakes.
    toolkit::ChangeNotifier *done = std::exchange(probeDone_, nullptr);
    done->notifyListeners();
    done->deleteLater();
    co_return found;
}

QCoro::Task<QString> DeviceService::describe()
{
    co_return hardware_probe::describe(co_await hardware());
}

QCoro::Task<bool> DeviceService::isFreshInstall()
{
    try {
        // The answer comes from the marker file and not from freshThisRun, so it stays true over
        // restarts until clearFreshInstall() deletes the file.
        co_return QFile::exists(co_await AppPaths::file(QStringLiteral("fresh_install")));
    } catch (const std::exception &error) {
        print(QStringLiteral("DeviceService 读 fresh_install 失败："), error);
    }
    co_return false;
}

QCoro::Task<> DeviceService::clearFreshInstall()
{
    try {
        private_file::remove(co_await AppPaths::file(QStringLiteral("fresh_install")));
    } catch (const std::exception &error) {
        print(QStringLiteral("DeviceService 清 fresh_install 失败："), error);
    }
}
