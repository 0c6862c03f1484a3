#pragma once
// The engine driver: the one engine in use and its life. It builds and starts the engine once for
// everybody who waits (the start shared, with its two timed notices), stops it, replaces one that
// stopped answering and starts one afresh after a crash; it keeps the lease under which every
// command sequence that moves the engine's position runs, and what the engine is believed to hold
// (EngineBelief). What it needs of its owner (the rank to set, where a failure is shown, where the
// start is reported) it asks through its Host.

#include "controller/controller_state.h"
#include "controller/shared_result.h"
#include "engine/go_engine.h"
#include "toolkit/fifo_lock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
struct GameControllerTestSeam;

class EngineDriver : public QObject {
    Q_OBJECT

public:
    // Builds (does not start) the engine.
    using Factory = std::function<QCoro::Task<std::unique_ptr<GoEngine>>()>;

    // What the driver asks of its owner.
    struct Host {
        // What the screen shows of the engine changed.
        std::function<void()> changed;
        // The rank the engine is to play, and what the started engine said of its ranks.
        std::function<HumanRank()> rank;
        std::function<void(RankSupport)> rankKnown;
        // The screen's error: cleared, set from a failure, asked whether one is shown, and set
        // from the facts of a process that failed at rest.
        std::function<void()> clearError;
        std::function<void(QString text, const std::exception_ptr &failure)> showError;
        std::function<bool()> errorShown;
        std::function<void(const EngineFailure &facts)> showFailure;
        // The start's report ("engine_ready" with its duration and the engine's backend).
        std::function<void(const QString &event, const QVariantMap &payload)> reportEvent;
    };

    explicit EngineDriver(Factory factory, QObject *parent = nullptr);
    ~EngineDriver() override;
    void setHost(Host host) { host_ = std::move(host); }

    // The engine in use (none before a start, after a failed one or while one is replaced).
    const std::shared_ptr<GoEngine> &engine() const { return engine_; }
    // The engine in use answers (ready, or thinking).
    bool ready() const;

    // What the engine is believed to hold; only its named transitions change it.
    EngineBelief &belief() { return belief_; }
    const EngineBelief &belief() const { return belief_; }
    // Every sequence that moves the position the engine holds runs under this lock, so two such
    // sequences never interleave their commands. Not re-entrant.
    toolkit::FifoLock &lease() { return lease_; }

    // The start somebody waits for is slow, and slow as a first start is.
    bool startingNotice() const { return startingNotice_; }
    bool firstRunNotice() const { return firstRunNotice_; }
    // An engine that died is being replaced.
    bool restarting() const { return restarting_; }
    void setRestarting(bool on) { restarting_ = on; }

    // The engine ready: at once when it is, else the one start under way joined or begun (with the
    // notices unless `silent`). False when it cannot start (the reason went to showError).
    QCoro::Task<bool> ensure(bool silent = false);
    // The engine in use stopped and a new one started (a start under way is joined, so two engines
    // never run at once); what it holds is unknown.
    QCoro::Task<bool> startAfresh();
    // `old` stopped without waiting for it (a wait on it ends with it); a new engine starts once
    // it is gone.
    void replace(std::shared_ptr<GoEngine> old);
    // The notices' timers stopped and the engine asked to stop without waiting; no start follows.
    void dispose();

    // Whether a failure is the engine's exit: only that is worth a new process (a reply past its
    // time or size limit would come again).
    static bool isDead(const std::exception_ptr &failure);

private:
    // Tests shorten the notices' delays and read the builds and the start under way.
    friend struct GameControllerTestSeam;

    QCoro::Task<bool> start();
    void reportReady(QElapsedTimer stopwatch);
    // A process of the engine in use failed: when nothing else says so (no start, restart or
    // error under way), the screen shows why at once, with the engine not ready.
    void onProcessFailed(const std::shared_ptr<GoEngine> &failed);
    void startNoticeTimers();
    void stopNoticeTimers();

    Factory factory_;
    Host host_;
    std::shared_ptr<GoEngine> engine_;
    std::optional<SharedResult<bool>> startFuture_;
    EngineBelief belief_;
    toolkit::FifoLock lease_;
    QTimer *startingTimer_ = nullptr;
    QTimer *firstRunTimer_ = nullptr;
    int startingNoticeDelayMs_ = 700;
    int firstRunNoticeDelayMs_ = 25000;
    bool startingNotice_ = false;
    bool firstRunNotice_ = false;
    bool restarting_ = false;
    bool disposed_ = false;
    int builds_ = 0;
};
