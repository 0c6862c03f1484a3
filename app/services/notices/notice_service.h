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

#include <QTimer>

#include <memory>
#include <optional>

class NoticeService : public QObject {
    Q_OBJECT
public:
    static NoticeService &instance();

private:
    // What the service holds and runs, with its defaults: reset by one assignment. The observables
    // stay the same objects, with their listeners (observable.h); the auto-refresh timer goes with
    // the value, and so does its return-to-foreground connection, made with the timer as context.
    struct State {
        toolkit::ObservableValue<QList<Notice>> notices{};
        toolkit::ObservableValue<QList<Notice>> allNotices{};
        toolkit::ObservableValue<std::optional<Notice>> banner{};
        std::optional<QDateTime> lastRefresh;
        BannerStore store;
        bool storeLoaded = false;
        std::unique_ptr<QTimer> autoRefresh;
    };
    State state_;

public:
    toolkit::ObservableValue<QList<Notice>> &notices = state_.notices;        // unread, in the backend's order
    toolkit::ObservableValue<QList<Notice>> &allNotices = state_.allNotices;  // read ones included
    toolkit::ObservableValue<std::optional<Notice>> &banner = state_.banner;

    // Fetches the unread notices (the throttle's clock starts first, so a failure counts too).
    QCoro::Task<> refresh();
    QCoro::Task<> refreshThrottled();
    QCoro::Task<> refreshAll();
    // The 300 s timer and the return-to-foreground refresh; once.
    void startAutoRefresh();
    bool autoRefreshing() const { return state_.autoRefresh != nullptr; }

    // Puts the first eligible notice on the banner when none is shown, counting the show.
    QCoro::Task<> maybeShowOnBanner();
    // The user tapped or closed the banner notice: it never returns to the banner.
    QCoro::Task<> handleBanner(Notice notice);
    // Hides the banner, remembering nothing.
    void dismissBanner();

    QCoro::Task<> markRead(Notice notice);
    QCoro::Task<> markAllRead();

    const std::optional<QDateTime> &lastRefresh() const { return state_.lastRefresh; }

    // Test-only: as at process start, the auto-refresh stopped.
    void resetForTesting();

private:
    NoticeService();
    QCoro::Task<std::optional<QList<Notice>>> fetch(bool includeRead);
    QCoro::Task<> postRead(int id);
    // Reads the banner store the first time; every later caller (also one arriving during that
    // first read) waits for it and then shares what was read.
    QCoro::Task<toolkit::FifoLock::Guard> lockStore();
    QCoro::Task<> saveStore();

    toolkit::FifoLock storeLock_;  // held only by work under way, which every test waits for
};
