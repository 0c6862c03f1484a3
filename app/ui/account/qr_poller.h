#pragma once
// Polls one QR session of the backend every 2 s until it ends. A poll never overlaps the one
// before it (a tick while one is under way is skipped), an ending answer ("authorized",
// "expired", "failed") stops the polling and is reported once, and a failed poll is ignored.
//
// After stop() (the user left the QR view) nothing more is reported, except an "authorized"
// answer still under way: the account service has stored the sign-in by then, so the owner must
// learn of it. Destroying the poller drops every answer still under way.

#include "services/account/auth_service.h"
#include "toolkit/generation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>

class QrPoller : public QObject {
    Q_OBJECT
public:
    using Poll = std::function<QCoro::Task<QrPollResult>(QString state)>;

    explicit QrPoller(Poll poll, QObject *parent = nullptr);

    // Polls this session from now on, forgetting any other.
    void start(const QString &state);
    void stop();
    // One poll at once (the application came back to the foreground); skipped while one runs.
    void pollNow();
    // The timer's step, public for tests.
    void tick() { pollNow(); }

    bool active() const { return !state_.isEmpty(); }
    bool polling() const { return inFlight_; }

signals:
    // Every answer of the current session ("pending" included), and a late "authorized".
    void answered(const QrPollResult &result);

private:
    QCoro::Task<> pollOnce(QString state, toolkit::Generation::Token session);

    Poll poll_;
    QTimer timer_;
    QString state_;
    toolkit::Generation generation_;  // advanced at each start and stop
    bool inFlight_ = false;
};
