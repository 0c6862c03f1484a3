#pragma once
// The application updater on this platform: reads the appcast feed, tells the user about a newer
// version and opens its download page in the browser. It never downloads or runs anything.

#include "services/update/appcast.h"
#include "services/update/updater_service.h"

#include <QWidget>

class FeedUpdater : public AppUpdater {
public:
    static FeedUpdater &instance();

    QCoro::Task<> setFeedUrl(QString url) override;
    QCoro::Task<> setScheduledCheckInterval(int seconds) override;
    QCoro::Task<> checkForUpdates(bool inBackground) override;

    QString feedUrl() const { return feedUrl_; }
    // Test-only: no feed, as at start.
    void resetForTesting();

private:
    FeedUpdater() = default;
    QString feedUrl_;
};

// The dialog that announces a newer version; "前往下载" opens its page.
class UpdateAvailableDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpdateAvailableDialog(const AppcastItem &release, QWidget *parent = nullptr);
};
