#pragma once
// The background analyzer: the moves waiting for their coach's facts, the flags of the loop that
// works through them one job at a time while the engine has nothing else to do, and the facts it
// found. Its owner says when a job may run and does each job; a foreground request interrupts the
// running job (preempt) and holds the loop off while it runs (beginForeground, endForeground).

#include "coach/move_facts_result.h"
#include "controller/shared_result.h"
#include "toolkit/fifo_lock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class BackgroundAnalyzer : public QObject {
    Q_OBJECT

public:
    // What the loop asks of its owner.
    struct Host {
        // The owner's side of whether a job may run (an engine, nothing else using it).
        std::function<bool()> idle;
        // Whether the engine asks to save power; asked before each job.
        std::function<QCoro::Task<bool>()> lowPower;
        // Whether move n still wants its facts: the game has it, it is no pass, none are stored.
        std::function<bool(int n)> wanted;
        // One job, with the engine lease held: the facts of move n (stored through storeFacts).
        std::function<QCoro::Task<>(int n)> analyze;
        // After a failed job, with the lease still held: the engine back on the whole game.
        std::function<QCoro::Task<>()> recover;
        // The engine's analysis cut short (true) while a job is interrupted, then resumed (false).
        std::function<void(bool)> interruptEngine;
    };

    // Every field as the loop leaves it between steps; a fresh value is the idle analyzer.
    struct State {
        // Move numbers waiting, each once, the newest request last (served first).
        std::vector<int> queue;
        // The loop runs or its start is scheduled.
        bool running = false;
        // A foreground request is interrupting the running job.
        bool preempting = false;
        // Present exactly while a job runs; completed when it ends, whatever the outcome.
        std::optional<CompletionSignal> jobEnd;
        // Foreground jobs running: the loop waits for none.
        int foregroundJobs = 0;
        // The facts of every analysed move, by prefix key.
        std::map<QString, MoveFactsResult> facts;
        // Nothing is queued or run while off.
        bool enabled = false;
    };

    BackgroundAnalyzer(toolkit::FifoLock &lease, QObject *parent = nullptr);
    void setHost(Host host) { host_ = std::move(host); }

    const State &state() const { return state_; }
    // Whether a job may run now.
    bool canRun() const { return state_.enabled && conditionsHold(); }

    void setEnabled(bool on) { state_.enabled = on; }
    // Asks for the facts of move n (moved to the end when it waits already) and starts the loop.
    void enqueue(int n);
    // An interrupted job's move goes to the end of the queue again.
    void requeue(int n);
    void storeFacts(const QString &key, MoveFactsResult facts);
    // Starts the loop when it may run: as soon as the present step has finished.
    void kick();
    // Interrupts the running job and waits until it has ended.
    QCoro::Task<> preempt();
    // Forgets the queue and every fact at once. A job still running finds its game gone when it
    // ends (its owner checks) and stores nothing.
    void forget();
    void beginForeground() { ++state_.foregroundJobs; }
    // The last foreground job lets the loop go on.
    void endForeground();

private:
    bool conditionsHold() const;
    QCoro::Task<> loop();
    // Works through the queue while the loop may run (loop clears the running flag).
    QCoro::Task<> workThroughQueue();
    // Analyses move n; on a failure logs it and has the host recover. False when even that failed.
    QCoro::Task<bool> analyzeOne(int n);

    toolkit::FifoLock &lease_;
    Host host_;
    State state_;
};
