#pragma once
// The update check: points the application updater at the backend's feed once per run and asks
// it to check, silently at start and with its own interface when the user asks.

#include <QCoro/QCoroTask>
#include <QString>

// The application updater: reads the feed, tells the user about a newer version and opens its
// download page. It never downloads or runs anything.
class AppUpdater {
public:
    virtual ~AppUpdater() = default;
    virtual QCoro::Task<> setFeedUrl(QString url) = 0;
    // Seconds between checks of its own; 0 schedules none.
    virtual QCoro::Task<> setScheduledCheckInterval(int seconds) = 0;
    // In the background only a newer version is shown; in the foreground every outcome is.
    virtual QCoro::Task<> checkForUpdates(bool inBackground) = 0;
};

class UpdaterService {
public:
    UpdaterService() = delete;

    // Configures the updater once per run; a failure is printed and retried at the next check.
    static QCoro::Task<> init();
    // A silent check; never fails.
    static QCoro::Task<> checkInBackground();
    // A check with the updater's interface; its failures reach the caller.
    static QCoro::Task<> checkManually();

    // The feed: "update_feed_url" of config.json when it is an https address or an http address
    // of a loopback host, else the built-in one on the product's backend host ("backend_url" never
    // moves it). Valid once AppConfig has loaded (init() waits for it).
    static QString feedUrl();

    // The updater in use (installed by the application at start; tests install a fake).
    static void setUpdater(AppUpdater *replacement);
    // Test-only: forget the configuration, as at process start.
    static void resetForTesting();
};
