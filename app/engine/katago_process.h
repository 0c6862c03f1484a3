#pragma once
// One engine child process and the GTP channel to it.

#include "engine/engine_timings.h"
#include "engine/go_engine.h"
#include "engine/output_allowance.h"
#include "engine/output_lines.h"
#include "toolkit/generation.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QFile;
class QProcess;
class QTimer;
class ReplySlot;

// One engine child process speaking GTP: a FIFO of commands with exactly one in flight, the
// timed searches whose output runs until the next command, a transcript of everything that
// passes, the last lines of the error output, and the exit. Used only by LocalKataGoEngine.
// A process that exits or misses a reply's time limit leaves the channel failed: every later
// call fails with that message until the next start.
class KataGoProcess : public QObject {
    Q_OBJECT

public:
    static constexpr int stderrKeep = 200;            // error-output lines kept
    static constexpr qint64 transcriptCap = 8 << 20;  // beyond it only the newest half is kept
    // Longer lines stop the engine. KataGo's longest, an analysis line with the ownership after
    // each candidate, is under 20 KB on 19 x 19; its error output is lines of a log (kept, 200 of
    // them).
    static constexpr qsizetype outputLineCap = 4 << 20;
    static constexpr qsizetype errorLineCap = 1 << 20;
    // A longer reply stops the engine. KataGo's longest, "kata-raw-nn" on 19 x 19, is about 8 KB
    // in 51 lines; each line counts with its line break, and a line at its cap still fits.
    static constexpr qsizetype replyCap = 2 * outputLineCap;
    static constexpr qsizetype replyLineCap = 10000;
    // The error output, and output that answers no command: the transcript keeps a burst of 4 MB
    // whole (KataGo's start-up log is kilobytes, tens of them while it tunes itself) and 64 KB a
    // second after it (its own search log, when a configuration turns it on, is a few kilobytes a
    // move); output that goes on past it is dropped, noted, and stops the engine at 16 MB dropped.
    static constexpr OutputAllowance::Limits outputAllowance{4 << 20, 64 << 10, 16 << 20};

    // How long a reply may take: a command the engine answers at once (a move, an undo, the komi,
    // a parameter), one that makes it compute (its own move, an evaluation, the count), or one
    // that may make it load its network again (a board of another size).
    enum class Wait { quick, compute, reload };

    explicit KataGoProcess(QString logPath, QObject *parent = nullptr);
    ~KataGoProcess() override;

    // Launches the program and waits for its answer to "name".
    QCoro::Task<> start(QString executable, QStringList arguments);
    // The reply without its "=" (lines joined with "\n"); an error reply throws its text.
    QCoro::Task<QString> send(QString command, Wait wait = Wait::compute);
    // A timed search: the last "info " line read within the budget (and the grace), or none.
    // With a visit target it ends as soon as a line reports that many visits at the root: the
    // engine's own visit limit does not end the output of "kata-analyze".
    // Fails at once when the process has already failed.
    QCoro::Task<std::optional<QString>> runAnalyze(QString command, int budgetMs, int visitTarget = 0);
    // SIGTERM, then SIGKILL after killAfter; completes when the process has ended.
    QCoro::Task<> stop();
    // The engine's other process failed, which ends the engine: this one is killed at once (its
    // network would stay loaded until the next start) and what waits on it fails with the other's
    // failure. Stopped, not failed: the failure is the other process's.
    void endWithPartner(const EngineFailure &partnerFailure);

    EngineStatus status() const { return status_; }
    // Why the process failed (its exit, a reply past its time or size limit), until the next
    // start.
    const std::optional<EngineFailure> &failure() const { return failure_; }
    const QString &logPath() const { return logPath_; }
    const QStringList &stderrLines() const { return stderrLines_; }
    void appendStderrLine(const QString &line);
    bool analyzing() const { return phase_ == Phase::analyzing; }
    bool stopRequested() const { return stopRequested_; }
    // Setting it ends a running search's wait at once.
    void setStopRequested(bool requested);
    const ChannelTimings &timings() const { return timings_; }
    void setTimings(const ChannelTimings &timings) { timings_ = timings; }
    // Only tests lower it, to see the transcript trimmed without writing megabytes.
    void setTranscriptCap(qint64 bytes) { transcriptCap_ = bytes; }

Q_SIGNALS:
    // Wakes a timed search's wait: a first line, the visit target reached, the end of its
    // output, the stop flag, or the process gone.
    void searchWake();
    // The process failed (it exited, or was stopped for a fault), also while nothing waited on it.
    void failed();

private:
    struct Pending {
        QString command;
        std::shared_ptr<ReplySlot> slot;
        bool searchTurn = false;             // a timed search waiting for its turn, not a command
        std::chrono::milliseconds limit{0};  // the reply's time limit once written
    };
    struct SearchRun {
        int visitTarget = 0;  // 0: none
        bool targetReached = false;
        std::optional<QString> lastInfo;
        bool outputEnded = false;  // its empty line came during the wait
        bool processGone = false;
    };
    // Who owns the standard output: replies, a search's wait, or a search's end being skipped.
    enum class Phase { normal, analyzing, draining };

    void pump();
    void readOutput(QProcess *process);
    void readErrors(QProcess *process);
    void onLine(const QString &line);
    // A line of a search's output: its progress wakes the wait, its empty line ends it.
    void onSearchLine(const QString &line, bool blank);
    // A line of the reply under way, within the reply's caps (past them the engine fails).
    void appendReplyLine(const QString &line);
    void onErrorLine(const QString &line);
    void onExit(QProcess *process, int exitCode);
    void finishReply();
    QCoro::Task<QString> sendWithin(QString command, std::chrono::milliseconds limit);
    void writeCurrent(Pending pending);
    void onReplyLate();
    void fail(const EngineFailure &failure);
    // Kills the process, drops what was read of it and fails everything waiting with `failure`.
    void end(const EngineFailure &failure, const QString &logEntry);
    void logLine(const QString &entry);
    // Writes the entry when the allowance keeps it; a flood stops the engine (answers false).
    bool logAllowed(OutputAllowance &allowance, const QString &entry, EngineFailure::Stream stream);
    // Notes in the transcript what was dropped of each output since its last note.
    void noteDropped();
    std::chrono::milliseconds limitFor(Wait wait) const;
    void openTranscript();
    void appendToTranscript();
    void trimTranscript();
    void write(const QString &command);
    void releaseSearchTurn();
    // The search's wait ends early: the stop flag, the process gone, its output ended, or its
    // visit target reached.
    bool searchOver(const SearchRun &run) const;
    std::deque<Pending> takeWaiting();
    static void failAll(std::deque<Pending> waiting, const EngineFailure &failure);

    QString logPath_;
    // The configuration file the running process was given ("-config"), or empty.
    QString configPath_;
    std::unique_ptr<QFile> log_;
    qint64 logSize_ = 0;  // of the transcript, as written
    QProcess *process_ = nullptr;
    bool running_ = false;
    toolkit::Generation generation_;  // one per launch, so a stale wake-up or exit changes nothing
    EngineStatus status_ = EngineStatus::stopped;
    std::deque<Pending> queue_;
    std::optional<Pending> current_;
    QStringList replyLines_;
    qsizetype replySize_ = 0;  // of replyLines_, each with its line break
    QStringList stderrLines_;
    Phase phase_ = Phase::normal;
    bool searchTurnHeld_ = false;
    std::shared_ptr<SearchRun> activeSearch_;
    bool stopRequested_ = false;
    std::optional<EngineFailure> failure_;
    // The last non-empty lines of the error output, since the start or since the end of the
    // start-up log: where the reason for an exit is looked for.
    QStringList recentErrors_;
    OutputAllowance errorAllowance_{outputAllowance};
    OutputAllowance strayAllowance_{outputAllowance};
    QElapsedTimer clock_;
    QTimer *replyTimer_;
    ChannelTimings timings_;
    OutputLines outLines_{outputLineCap};
    OutputLines errLines_{errorLineCap};
    qint64 transcriptCap_ = transcriptCap;
};
