#include "engine/katago_process.h"

#include "engine/engine_exit.h"
#include "engine/engine_launch.h"
#include "engine/engine_places.h"
#include "engine/gtp_parse.h"
#include "toolkit/regular_file.h"
#include "toolkit/signal_wait.h"
#include "toolkit/user_folders.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// The one-shot result of a command: a reply text or a GoEngineException. Delivery to the waiter
// goes through the event loop, so a waiter never runs inside the channel's line handling.
class ReplySlot : public QObject {
    Q_OBJECT

public:
    explicit ReplySlot(QObject *owner) : owner_(owner) {}

    bool delivered() const { return delivered_; }
    bool failed() const { return std::holds_alternative<GoEngineException>(result_); }

    void complete(QString text) { settle(std::move(text)); }
    void fail(const EngineFailure &failure) { settle(GoEngineException(failure)); }

    QString take()
    {
        if (auto *error = std::get_if<GoEngineException>(&result_))
            throw *error;
        return std::get<QString>(result_);
    }

Q_SIGNALS:
    void done();

private:
    void settle(std::variant<std::monostate, QString, GoEngineException> result)
    {
        if (settled_)
            return;
        settled_ = true;
        result_ = std::move(result);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A channel that is gone leaves its waiters asleep rather than waking them
                // into a destroyed engine.
                if (!owner_)
                    return;
                delivered_ = true;
                Q_EMIT done();
            },
            Qt::QueuedConnection);
    }

    QPointer<QObject> owner_;
    bool settled_ = false;
    bool delivered_ = false;
    std::variant<std::monostate, QString, GoEngineException> result_;
};

namespace {

QCoro::Task<> arrival(std::shared_ptr<ReplySlot> slot)
{
    if (!slot->delivered())
        co_await qCoro(slot.get(), &ReplySlot::done);
}

// Why the system could not start the program, from facts about the file and the system's own
// error text (the same function writes it, in whatever language the system speaks).
EngineFailure::Launch launchFacts(const QString &program, const QString &systemWords)
{
    const QByteArray path = QFile::encodeName(program);
    if (::access(path.constData(), F_OK) != 0)
        return EngineFailure::Launch::missing;
    if (::access(path.constData(), X_OK) != 0)
        return EngineFailure::Launch::notExecutable;
    const auto says = [&systemWords](int error) {
        return systemWords.endsWith(QString::fromLocal8Bit(std::strerror(error)));
    };
    if (says(ENOEXEC))
        return EngineFailure::Launch::wrongFormat;
    if (says(EACCES) || says(EPERM))
        return EngineFailure::Launch::notExecutable;
    return EngineFailure::Launch::other;
}

QString stripLead(const QString &text, int count)
{
    qsizetype i = count;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

}  // namespace

KataGoProcess::KataGoProcess(QString logPath, QObject *parent)
    : QObject(parent), logPath_(std::move(logPath)), replyTimer_(new QTimer(this))
{
    replyTimer_->setSingleShot(true);
    connect(replyTimer_, &QTimer::timeout, this, &KataGoProcess::onReplyLate);
    clock_.start();
}

KataGoProcess::~KataGoProcess()
{
    // No engine process outlives its channel: the running one and any still being stopped.
    for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->kill();
    }
}

void KataGoProcess::setStopRequested(bool requested)
{
    stopRequested_ = requested;
    if (requested && activeSearch_)
        Q_EMIT searchWake();
}

QCoro::Task<> KataGoProcess::start(QString executable, QStringList arguments)
{
    if (process_)
        co_await stop();
    status_ = EngineStatus::starting;
    // The configuration it reads: a refusal of it names the file.
    const qsizetype config = arguments.indexOf(QStringLiteral("-config"));
    configPath_ = config >= 0 && config + 1 < arguments.size() ? arguments.at(config + 1) : QString();
    openTranscript();
    logLine(QStringLiteral("==== engine start ===="));

    const bool translated = co_await isRosettaTranslated();
    const EngineLaunch launch = engineLaunch(executable, arguments, translated);

    generation_.advance();
    const toolkit::Generation::Token generation = generation_.take();
    failure_.reset();
    recentErrors_.clear();
    errorAllowance_.reset();
    strayAllowance_.reset();
    replyTimer_->stop();
    phase_ = Phase::normal;
    searchTurnHeld_ = false;
    activeSearch_.reset();
    outLines_.clear();
    errLines_.clear();

    auto *process = new QProcess(this);
    process_ = process;
    running_ = false;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readOutput(process); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { readErrors(process); });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus how) {
        // Qt reports the signal number of a killed process as its exit code.
        onExit(process, how == QProcess::CrashExit ? -code : code);
    });
    // The engine ends with the application, also when the application crashes: a search left
    // running would hold the processors.
    const pid_t parent = getpid();
    process->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });

    process->start(launch.program, launch.arguments);
    // Running once launched; back to NotRunning when the launch failed. (A process that ends at once
    // changes its state twice in one turn of the event loop.)
    while (process->state() == QProcess::Starting)
        co_await toolkit::nextSignal(process, &QProcess::stateChanged);
    if (process->state() != QProcess::Running && process->error() == QProcess::FailedToStart) {
        if (process == process_) {
            process_ = nullptr;
            status_ = EngineStatus::error;
        }
        const QString reason = process->errorString();
        process->disconnect(this);
        process->deleteLater();
        throw GoEngineException(EngineFailure::launchFailed(launchFacts(launch.program, reason), reason));
    }
    if (process != process_)
        co_return;
    running_ = true;
    pump();

    std::exception_ptr failure;
    try {
        co_await sendWithin(QStringLiteral("name"), timings_.startLimit);
    } catch (const GoEngineException &) {
        failure = std::current_exception();
    }
    if (failure) {
        // A start that fails half way leaves no process behind.
        if (!generation.stale() && process_)
            co_await stop();
        std::rethrow_exception(failure);
    }
    if (!generation.stale() && process_)
        status_ = EngineStatus::ready;
}

QCoro::Task<QString> KataGoProcess::send(QString command, Wait wait)
{
    return sendWithin(std::move(command), limitFor(wait));
}

std::chrono::milliseconds KataGoProcess::limitFor(Wait wait) const
{
    switch (wait) {
    case Wait::quick:
        return timings_.quickLimit;
    case Wait::reload:
        return timings_.startLimit;
    case Wait::compute:
        break;
    }
    return timings_.commandLimit;
}

QCoro::Task<QString> KataGoProcess::sendWithin(QString command, std::chrono::milliseconds limit)
{
    if (failure_)
        throw GoEngineException(*failure_);
    if (!process_)
        throw GoEngineException(QStringLiteral("引擎未启动"));
    auto slot = std::make_shared<ReplySlot>(this);
    queue_.push_back({std::move(command), slot, false, limit});
    pump();
    co_await arrival(slot);
    co_return slot->take();
}

void KataGoProcess::pump()
{
    if (phase_ != Phase::normal || current_ || searchTurnHeld_ || queue_.empty() || !process_ || !running_)
        return;
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    if (next.searchTurn) {
        searchTurnHeld_ = true;
        next.slot->complete(QString());
        return;
    }
    writeCurrent(std::move(next));
}

void KataGoProcess::writeCurrent(Pending pending)
{
    replyLines_.clear();
    replySize_ = 0;
    logLine(QStringLiteral(">> ") + pending.command);
    write(pending.command);
    replyTimer_->start(pending.limit);
    current_ = std::move(pending);
}

void KataGoProcess::onReplyLate()
{
    if (!current_ || !process_)
        return;
    fail(EngineFailure::timeout(current_->command, current_->limit));
}

void KataGoProcess::fail(const EngineFailure &failure)
{
    // The process is ended and everything waiting fails; later calls fail the same way.
    end(failure, QStringLiteral("!! ") + failure.text());
    status_ = EngineStatus::error;
    failure_ = failure;
    Q_EMIT failed();
}

void KataGoProcess::endWithPartner(const EngineFailure &partnerFailure)
{
    if (!process_)
        return;
    end(partnerFailure, QStringLiteral("!! 另一个引擎进程已失败，这个进程随之结束：") + partnerFailure.text());
    status_ = EngineStatus::stopped;
}

void KataGoProcess::end(const EngineFailure &failure, const QString &logEntry)
{
    QProcess *process = process_;
    process_ = nullptr;
    running_ = false;
    replyTimer_->stop();
    noteDropped();
    logLine(logEntry);
    if (process) {
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
            process->kill();
        }
    }
    // What was read of the output is dropped with the process.
    outLines_.clear();
    errLines_.clear();
    failAll(takeWaiting(), failure);
}

void KataGoProcess::write(const QString &command)
{
    process_->write(command.toUtf8() + '\n');
}

void KataGoProcess::readOutput(QProcess *process)
{
    if (process != process_)
        return;
    for (const QString &line : outLines_.feed(process->readAllStandardOutput())) {
        onLine(line);
        if (process != process_)
            return;
    }
    if (outLines_.overflowed())
        fail(EngineFailure::overflow(EngineFailure::Stream::outputLine, outLines_.cap()));
}

void KataGoProcess::readErrors(QProcess *process)
{
    if (process != process_)
        return;
    for (const QString &line : errLines_.feed(process->readAllStandardError())) {
        onErrorLine(line);
        if (process != process_)
            return;  // a flood has stopped the engine
    }
    if (errLines_.overflowed())
        fail(EngineFailure::overflow(EngineFailure::Stream::errorLine, errLines_.cap()));
}

void KataGoProcess::onLine(const QString &line)
{
    const bool blank = line.trimmed().isEmpty();
    if (phase_ == Phase::analyzing) {
        onSearchLine(line, blank);
        return;
    }
    if (!blank) {
        if (phase_ == Phase::normal && !current_) {
            // Output that answers no command: KataGo writes none, so much of it is a flood.
            logAllowed(strayAllowance_, QStringLiteral("<< ") + line, EngineFailure::Stream::strayOutput);
            return;
        }
        logLine(QStringLiteral("<< ") + line);
    }
    if (phase_ == Phase::draining) {
        // The rest of a search's output, up to its empty line, answers nothing.
        if (blank)
            phase_ = Phase::normal;
        return;
    }
    if (!current_)
        return;
    if (!blank) {
        appendReplyLine(line);
        return;
    }
    // An empty line before a reply has begun belongs to no command: KataGo ends some replies
    // with more than one.
    if (replyLines_.isEmpty())
        return;
    finishReply();
}

void KataGoProcess::onSearchLine(const QString &line, bool blank)
{
    SearchRun &run = *activeSearch_;
    if (line.startsWith(QStringLiteral("info "))) {
        const bool first = !run.lastInfo;
        run.lastInfo = line;
        const bool reached = run.visitTarget > 0 && !run.targetReached && analysisLineVisits(line) >= run.visitTarget;
        if (reached)
            run.targetReached = true;
        if (first || reached)
            Q_EMIT searchWake();
    } else if (blank) {
        // Nothing more comes: the wait ends now.
        if (!run.outputEnded) {
            run.outputEnded = true;
            Q_EMIT searchWake();
        }
    } else if (line.startsWith(QLatin1Char('?'))) {
        logLine(QStringLiteral("<< ") + line);  // the engine refused the search
    }
}

void KataGoProcess::appendReplyLine(const QString &line)
{
    // A reply that goes on and on is no reply: the engine stops before it fills the memory.
    replySize_ += line.size() + 1;
    if (replySize_ > replyCap) {
        fail(EngineFailure::overflow(EngineFailure::Stream::reply, replyCap, current_->command));
        return;
    }
    if (replyLines_.size() >= replyLineCap) {
        fail(EngineFailure::overflow(EngineFailure::Stream::replyLines, replyLineCap, current_->command));
        return;
    }
    replyLines_.append(line);
}

void KataGoProcess::finishReply()
{
    const QString text = replyLines_.join(QLatin1Char('\n')).trimmed();
    replyLines_.clear();
    replyTimer_->stop();
    Pending done = std::move(*current_);
    current_.reset();
    if (text.startsWith(QLatin1Char('?')))
        done.slot->fail(EngineFailure::refusal(stripLead(text, 1)));
    else if (text.startsWith(QLatin1Char('=')))
        done.slot->complete(stripLead(text, 1));
    else
        done.slot->complete(text);
    pump();
}

void KataGoProcess::onErrorLine(const QString &line)
{
    // KataGo's start-up log ends with this line: what came before it is no reason for a later
    // end. (The error output may be read before or after the answer to "name".)
    static const QString ready = QStringLiteral("GTP ready, beginning main protocol loop");
    const QString text = line.trimmed();
    if (text == ready) {
        recentErrors_.clear();
    } else if (!text.isEmpty()) {
        recentErrors_.append(text);
        if (recentErrors_.size() > kExitReasonWindow)
            recentErrors_.removeFirst();
    }
    appendStderrLine(line);
    logAllowed(errorAllowance_, QStringLiteral("!! ") + line, EngineFailure::Stream::errorFlood);
}

bool KataGoProcess::logAllowed(OutputAllowance &allowance, const QString &entry, EngineFailure::Stream stream)
{
    const bool wasDropping = allowance.dropping();
    const OutputAllowance::Verdict verdict = allowance.take(entry.size() + 1, clock_.elapsed());
    if (wasDropping && !allowance.dropping())
        noteDropped();  // calm again: what was dropped is said before the next line
    switch (verdict) {
    case OutputAllowance::Verdict::keep:
        logLine(entry);
        return true;
    case OutputAllowance::Verdict::drop:
        if (!wasDropping)
            logLine(entry.left(3) + QStringLiteral("…… 输出太多，以下略去，直到它平息"));
        return true;
    case OutputAllowance::Verdict::flood:
        fail(EngineFailure::overflow(stream, outputAllowance.floodCap));
        return false;
    }
    return true;
}

void KataGoProcess::noteDropped()
{
    const auto note = [this](OutputAllowance &allowance, const QString &prefix, const QString &what) {
        if (const auto dropped = allowance.takeDropped())
            logLine(prefix
                    + QStringLiteral("…… 略去了%1 %2 行（%3）")
                          .arg(what)
                          .arg(dropped->lines)
                          .arg(sizeText(std::max<qint64>(dropped->bytes, 1024))));
    };
    note(errorAllowance_, QStringLiteral("!! "), QStringLiteral("错误输出"));
    note(strayAllowance_, QStringLiteral("<< "), QStringLiteral("没有命令时的输出"));
}

void KataGoProcess::appendStderrLine(const QString &line)
{
    stderrLines_.append(line);
    while (stderrLines_.size() > stderrKeep)
        stderrLines_.removeFirst();
}

std::deque<KataGoProcess::Pending> KataGoProcess::takeWaiting()
{
    // The command in flight fails first, then the queue in order.
    std::deque<Pending> waiting;
    if (current_)
        waiting.push_back(std::move(*current_));
    current_.reset();
    replyTimer_->stop();
    for (Pending &pending : queue_)
        waiting.push_back(std::move(pending));
    queue_.clear();
    replyLines_.clear();
    replySize_ = 0;
    phase_ = Phase::normal;
    searchTurnHeld_ = false;
    if (activeSearch_) {
        activeSearch_->processGone = true;
        activeSearch_.reset();
        QMetaObject::invokeMethod(this, &KataGoProcess::searchWake, Qt::QueuedConnection);
    }
    return waiting;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): takes the waiters over, every caller moves them in
void KataGoProcess::failAll(std::deque<Pending> waiting, const EngineFailure &failure)
{
    for (Pending &pending : waiting)
        pending.slot->fail(failure);
}

void KataGoProcess::onExit(QProcess *process, int exitCode)
{
    if (process != process_) {
        // A process that is no longer current (stopped or replaced) changes nothing here.
        return;
    }
    // Lines still buffered belong to replies that came before the exit.
    readOutput(process);
    readErrors(process);
    if (process != process_)
        return;  // a line past its cap has failed the channel already
    if (const QString last = errLines_.takeRest(); !last.isEmpty())
        onErrorLine(last);  // a last line without its line break
    outLines_.clear();

    process_ = nullptr;
    running_ = false;
    process->disconnect(this);
    process->deleteLater();
    // An exit says why in the engine's own words, at start as later on: the error line near the
    // end that says what went wrong, since it started or since the end of its start-up log; with
    // none, only how it ended.
    const EngineFailure failure = EngineFailure::exit(exitCode, exitReasonLine(recentErrors_), configPath_);
    noteDropped();
    status_ = EngineStatus::error;
    failure_ = failure;
    // The transcript says that the process is gone, not only what was sent to it.
    logLine(QStringLiteral("==== ") + failure.text() + QStringLiteral(" ===="));
    failAll(takeWaiting(), failure);
    Q_EMIT failed();
}

QCoro::Task<> KataGoProcess::stop()
{
    QProcess *process = process_;
    status_ = EngineStatus::stopped;
    failure_.reset();
    if (!process)
        co_return;
    process_ = nullptr;
    running_ = false;
    process->disconnect(this);
    noteDropped();
    std::deque<Pending> waiting = takeWaiting();

    QPointer<QProcess> guard(process);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        QTimer::singleShot(timings_.killAfter, process, [process] { process->kill(); });
        co_await qCoro(process, &QProcess::finished);
    }
    if (!guard)
        co_return;
    const int code = process->exitStatus() == QProcess::CrashExit ? -process->exitCode() : process->exitCode();
    process->deleteLater();
    failAll(std::move(waiting), EngineFailure::exit(code, QString()));
}

QCoro::Task<std::optional<QString>> KataGoProcess::runAnalyze(QString command, int budgetMs, int visitTarget)
{
    using std::chrono::milliseconds;
    if (failure_)
        throw GoEngineException(*failure_);
    if (!process_)
        co_return std::nullopt;

    // The search takes its turn in the queue like a command.
    auto turn = std::make_shared<ReplySlot>(this);
    queue_.push_back({command, turn, true});
    pump();
    co_await arrival(turn);
    if (turn->failed())
        co_return std::nullopt;
    const toolkit::Generation::Token generation = generation_.take();
    if (!process_) {
        releaseSearchTurn();
        co_return std::nullopt;
    }

    if (stopRequested_) {
        logLine(QStringLiteral(">> ") + command + QStringLiteral("  [analyze 已被叫停，不发]"));
        releaseSearchTurn();
        co_return std::nullopt;
    }

    auto run = std::make_shared<SearchRun>();
    run->visitTarget = visitTarget;
    activeSearch_ = run;
    phase_ = Phase::analyzing;
    logLine(QStringLiteral(">> %1  [analyze %2ms +%3ms 宽限]").arg(command).arg(budgetMs).arg(timings_.grace.count()));
    write(command);

    // Each wait sleeps until its deadline or until something it waits for happens.
    QElapsedTimer budgetClock;
    budgetClock.start();
    const QDeadlineTimer budget(budgetMs);
    while (!searchOver(*run) && !budget.hasExpired())
        co_await toolkit::nextSignal(this, &KataGoProcess::searchWake, milliseconds(budget.remainingTime()));
    const qint64 waited = budgetClock.elapsed();
    if (!run->lastInfo && !searchOver(*run)) {
        QElapsedTimer graceClock;
        graceClock.start();
        const QDeadlineTimer grace(timings_.grace.count());
        while (!run->lastInfo && !searchOver(*run) && !grace.hasExpired())
            co_await toolkit::nextSignal(this, &KataGoProcess::searchWake, milliseconds(grace.remainingTime()));
        if (run->processGone)
            co_return run->lastInfo;
        logLine(QStringLiteral("   analyze 宽限 %1ms 后%2")
                    .arg(graceClock.elapsed())
                    .arg(run->lastInfo ? QStringLiteral("拿到结果") : QStringLiteral("仍无结果")));
    }
    if (run->processGone)
        co_return run->lastInfo;
    if (stopRequested_)
        logLine(QStringLiteral("   analyze 被叫停（%1ms）").arg(waited));
    else if (run->targetReached)
        logLine(QStringLiteral("   analyze 达到 %1 次计算（%2ms）").arg(visitTarget).arg(waited));

    // Any next command ends the search's output; "protocol_version" is one that changes nothing.
    phase_ = run->outputEnded ? Phase::normal : Phase::draining;
    activeSearch_.reset();
    auto close = std::make_shared<ReplySlot>(this);
    writeCurrent(Pending{QStringLiteral("protocol_version"), close, false, timings_.closeLimit});
    co_await arrival(close);
    if (!generation.stale())
        releaseSearchTurn();
    co_return run->lastInfo;
}

bool KataGoProcess::searchOver(const SearchRun &run) const
{
    return stopRequested_ || run.processGone || run.outputEnded || run.targetReached;
}

void KataGoProcess::releaseSearchTurn()
{
    searchTurnHeld_ = false;
    pump();
}

void KataGoProcess::openTranscript()
{
    toolkit::makePrivateFolder(QFileInfo(logPath_).absolutePath());
    appendToTranscript();
}

void KataGoProcess::appendToTranscript()
{
    log_.reset();
    logSize_ = 0;
    try {
        // Everything said to the engine is the user's own business: the file is the user's alone,
        // and a link or a FIFO in its place is never written through.
        const int fd = regular_file::openLogForAppend(logPath_);
        auto file = std::make_unique<QFile>();
        if (file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
            log_ = std::move(file);
            logSize_ = log_->size();
        } else {
            ::close(fd);
        }
    } catch (const regular_file::Error &error) {
        qWarning().noquote() << QStringLiteral("引擎对话记录无法写入：") + QString::fromUtf8(error.what());
    }
}

void KataGoProcess::logLine(const QString &entry)
{
    if (!log_)
        return;
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    const qint64 written = log_->write((stamp + QLatin1Char(' ') + entry + QLatin1Char('\n')).toUtf8());
    if (written > 0)
        logSize_ += written;
    // The size is counted, not asked of the file, and the file is cut only once it has grown by
    // half the cap: the cost of keeping it short follows what is written.
    if (logSize_ > transcriptCap_)
        trimTranscript();
}

void KataGoProcess::trimTranscript()
{
    // Keep the newest half, from a line start, so the file cannot grow without bound. Only that
    // half is read, and it is written whole: a crash never leaves the transcript cut short.
    log_.reset();
    QByteArray kept;
    const qint64 keep = transcriptCap_ / 2;
    // Not through a link, and only from a regular file.
    const int fd = ::open(QFile::encodeName(logPath_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        QFile file;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            file.seek(std::max<qint64>(0, file.size() - keep));
            kept = file.read(keep);
        } else {
            ::close(fd);
        }
    }
    const qsizetype lineStart = kept.indexOf('\n');
    kept = lineStart >= 0 ? kept.mid(lineStart + 1) : QByteArray();
    try {
        regular_file::writePrivate(logPath_, kept);
    } catch (const regular_file::Error &error) {
        qWarning().noquote() << QStringLiteral("引擎对话记录无法截短：") + QString::fromUtf8(error.what());
    }
    appendToTranscript();
}

#include "katago_process.moc"
