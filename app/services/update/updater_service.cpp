#include "services/update/updater_service.h"
#include "toolkit/process_reset.h"

#include <QDebug>

#include <stdexcept>

#ifndef QUORVEL_UPDATE_FEED_URL
#define QUORVEL_UPDATE_FEED_URL "https://api.quorvel.invalid/api/quorvel/version/appcast.xml?platform=macos"
#endif

namespace {

// The updater in use and whether it was configured, with their defaults.
struct Setup {
    bool configured = false;
    AppUpdater *updater = nullptr;
};
Setup setup;
[[maybe_unused]] const bool updaterResets = toolkit::onProcessReset("UpdaterService", [] { setup = {}; });

AppUpdater &current()
{
    if (!setup.updater)
        throw std::runtime_error("没有可用的更新组件");
    return *setup.updater;
}

}  // namespace

QString UpdaterService::feedUrl()
{
    return QStringLiteral(QUORVEL_UPDATE_FEED_URL);
}

void UpdaterService::setUpdater(AppUpdater *replacement)
{
    setup.updater = replacement;
}

void UpdaterService::resetForTesting()
{
    setup.configured = false;
}

QCoro::Task<> UpdaterService::init()
{
    if (setup.configured)
        co_return;
    try {
        AppUpdater &target = current();
        co_await target.setFeedUrl(feedUrl());
        co_await target.setScheduledCheckInterval(0);
        setup.configured = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "UpdaterService.init 失败（已忽略）：" + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> UpdaterService::checkInBackground()
{
    try {
        co_await init();
        co_await current().checkForUpdates(true);
    } catch (const std::exception &error) {
        qDebug().noquote() << "UpdaterService.checkInBackground 失败（已忽略）：" + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> UpdaterService::checkManually()
{
    co_await init();
    co_await current().checkForUpdates(false);
}
