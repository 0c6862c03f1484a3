#include "services/update/updater_service.h"

#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "toolkit/process_reset.h"

#include <QDebug>
#include <QUrl>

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
    // A feed of the configuration's (the stand-in backend names its own, so the check can be tried
    // against it) is taken only where a backend may be: https, or http on this machine.
    if (const std::optional<QString> configured = AppConfig::str(QStringLiteral("update_feed_url"))) {
        if (backend::isAllowedBase(QUrl(*configured, QUrl::StrictMode)))
            return *configured;
        qDebug().noquote() << QStringLiteral("UpdaterService：update_feed_url 不是 https 或本机的 http 地址（已忽略）");
    }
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
        co_await AppConfig::load();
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
