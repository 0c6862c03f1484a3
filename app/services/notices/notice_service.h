#pragma once
// The backend's notices: the unread list, the full list (read ones included) and the notice on the
// game screen's banner, as three observable values. Refreshes every 300 s and whenever the
// application becomes active again (never twice within 60 s), marks notices read on the backend,
// and keeps in the data folder how often each notice reached the banner and which ones the user
// dealt with. No operation fails: every error is swallowed, leaving the values as they were.

#include "services/notices/notices.h"
#include "toolkit/fifo_lock.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class QTimer;

class NoticeService : public QObject {
    Q_OBJECT
public:
    static NoticeService &instance();

    toolkit::ObservableValue<QList<Notice>> notices;     // unread, in the backend's order
    toolkit::ObservableValue<QList<Notice>> allNotices;  // read ones included
    toolkit::ObservableValue<std::optional<Notice>> banner;

    // Fetches the unread notices (the throttle's clock starts first, so a failure counts too).
    QCoro::Task<> refresh();
    QCoro::Task<> refreshThrottled();
    QCoro::Task<> refreshAll();
    // The 300 s timer and the return-to-foreground refresh; once.
    void startAutoRefresh();

    // Puts the first eligible notice on the banner when none is shown, counting the show.
    QCoro::Task<> maybeShowOnBanner();
    // The user tapped or closed the banner notice: it never returns to the banner.
    QCoro::Task<> handleBanner(Notice notice);
    // Hides the banner, remembering nothing.
    void dismissBanner();

    QCoro::Task<> markRead(Notice notice);
    QCoro::Task<> markAllRead();

    const std::optional<QDateTime> &lastRefresh() const { return lastRefresh_; }

    // Test-only: as at process start (the timer, once started, keeps running).
    void resetForTesting();

private:
    NoticeService();
    QCoro::Task<std::optional<QList<Notice>>> fetch(bool includeRead);
    QCoro::Task<> postRead(int id);
    // Reads the banner store the first time; every later caller (also one arriving during that
    // first read) waits for it and then shares what was read.
    QCoro::Task<toolkit::FifoLock::Guard> lockStore();
    QCoro::Task<> saveStore();

    std::optional<QDateTime> lastRefresh_;
    BannerStore store_;
    bool storeLoaded_ = false;
    toolkit::FifoLock storeLock_;
    QTimer *timer_ = nullptr;
};
