/*
 * Runs queued move analyses one after another on an engine shared through a lease. kick schedules
 * loop, which drives workThroughQueue; that takes the newest move, acquires the lease and has
 * analyzeOne call the host. The loop gives way when a foreground request preempts or is counted as
 * running, and a later kick starts it again. Since the coroutines can outlive the object, they
 * test a QPointer after an await before touching members.
 */
#include "controller/background_analyzer.h"

#include "toolkit/tasks.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

void moveToEnd(std::vector<int> &queue, int n)
{
    // Erasing first keeps a number in the queue only once, and the move to the end makes it the
    // next one served.
    std::erase(queue, n);
    queue.push_back(n);
}

}  // namespace

BackgroundAnalyzer::BackgroundAnalyzer(toolkit::FifoLock &lease, QObject *parent) : QObject(parent), lease_(lease) {}

bool BackgroundAnalyzer::conditionsHold() const
{
    return host_.idle && host_.idle() && !state_.preempting && state_.foregroundJobs == 0;
}

void BackgroundAnalyzer::enqueue(int n)
{
    if (!state_.enabled || !host_.wanted || !host_.wanted(n))
        return;
    moveToEnd(state_.queue, n);
    kick();
}

void BackgroundAnalyzer::requeue(int n)
{
    // Neither checks the move nor kicks: the loop asks wanted again when it takes the move out.
    moveToEnd(state_.queue, n);
}

void BackgroundAnalyzer::storeFacts(const QString &key, MoveFactsResult facts)
{
    state_.facts[key] = std::move(facts);
}

void BackgroundAnalyzer::endForeground()
{
    --state_.foregroundJobs;
    kick();
}

void BackgroundAnalyzer::kick()
{
    if (state_.running || state_.queue.empty() || !canRun())
        return;
    // Set before the call is queued, so that further kicks in the meantime do not schedule a
    // second loop.
    state_.running = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Conditions may have changed before the queued call runs. If no loop starts, the flag
            // must fall here, or every later kick would return early.
            if (canRun() && !state_.queue.empty())
                toolkit::startDetached(loop(), "后台分析");
            else
                state_.running = false;
        },
        Qt::QueuedConnection);
}

// Guard objects with destructors are avoided in these coroutines: the compiler in use has run
// such a destructor early inside a loop. Every way out is written out instead.
QCoro::Task<> BackgroundAnalyzer::loop()
{
    QPointer<BackgroundAnalyzer> self(this);
    try {
        co_await workThroughQueue();
    } catch (...) {}
    // The loop clears its running flag on every way out.
    if (self)
        state_.running = false;
}

QCoro::Task<> BackgroundAnalyzer::workThroughQueue()
{
    QPointer<BackgroundAnalyzer> self(this);
    while (!state_.queue.empty() && state_.enabled) {
        if (!conditionsHold())
            break;
        const bool lowPower = co_await host_.lowPower();
        if (!self)
            co_return;
        // The power query suspended the loop, so the switch, the conditions and the queue are
        // tested again; back() on an empty queue would be undefined.
        if (lowPower || !state_.enabled || !conditionsHold() || state_.queue.empty())
            break;

        const int n = state_.queue.back();
        state_.queue.pop_back();
        // The move may have lost its need for facts while it waited; it is then dropped.
        if (!host_.wanted(n))
            continue;

        auto lease = co_await lease_.acquire();
        if (!self)
            co_return;
        // A foreground sequence came while the loop waited: let it go first.
        if (!conditionsHold() || lease_.waiting() > 0) {
            // The move was already taken out, so it has to go back or its request would be lost.
            moveToEnd(state_.queue, n);
            break;
        }

        // The job's end is signalled on every path, failures included, so no foreground request
        // can wait for it forever.
        const CompletionSignal jobEnd;
        // The local copy stays usable after the member is reset, or when the analyzer is gone, so
        // the signal can still be completed below.
        state_.jobEnd = jobEnd;
        const bool recovered = co_await analyzeOne(n);
        // Reset before completing, so that whoever is woken by the signal no longer finds a
        // running job here.
        if (self)
            state_.jobEnd.reset();
        jobEnd.complete(true);
        lease.release();
        if (!self)
            co_return;
        // A failed recovery ends the loop with the remaining moves still queued; they wait for
        // another kick.
        if (!recovered)
            break;
    }
}

QCoro::Task<bool> BackgroundAnalyzer::analyzeOne(int n)
{
    QPointer<BackgroundAnalyzer> self(this);
    std::exception_ptr failure;
    try {
        co_await host_.analyze(n);
    } catch (...) {
        // The exception is kept for later because C++ forbids co_await inside a catch handler, and
        // recovery has to be awaited.
        failure = std::current_exception();
    }
    // True also when the analyzer is gone: nothing can be recovered then, and the caller checks
    // for that itself.
    if (!self || !failure)
        co_return true;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("后台分析第 %1 手失败：").arg(n) + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("后台分析第 %1 手失败").arg(n);
    }
    bool recovered = true;
    try {
        co_await host_.recover();
    } catch (...) {
        recovered = false;
    }
    co_return recovered;
}

QCoro::Task<> BackgroundAnalyzer::preempt()
{
    // Without a running job there is nothing to wait for, and the engine is left alone.
    if (!state_.jobEnd)
        co_return;
    QPointer<BackgroundAnalyzer> self(this);
    const CompletionSignal signal = *state_.jobEnd;
    // Raised before the engine is interrupted, so the loop finds its conditions unmet when the job
    // ends and takes no further move. Nothing here kicks the loop again; endForeground does.
    state_.preempting = true;
    host_.interruptEngine(true);
    co_await signal;
    if (!self)
        co_return;
    state_.preempting = false;
    host_.interruptEngine(false);
}

void BackgroundAnalyzer::forget()
{
    // The running flag and the job signal stay, as they belong to a loop that may still be under
    // way.
    state_.queue.clear();
    state_.facts.clear();
}
