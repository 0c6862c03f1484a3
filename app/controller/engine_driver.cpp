// The engine's life: one shared start with two timed notices, the stop, the replacement of an
// engine that stopped answering and a new start after a crash.

#include "controller/engine_driver.h"

#include "controller/game_texts.h"
#include "engine/local_katago_engine.h"
#include "toolkit/tasks.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <utility>

EngineDriver::EngineDriver(Factory factory, QObject *parent) : QObject(parent), factory_(std::move(factory)) {}

EngineDriver::~EngineDriver() = default;

bool EngineDriver::ready() const
{
    if (!engine_)
        return false;
    const EngineStatus status = engine_->status();
    return status == EngineStatus::ready || status == EngineStatus::thinking;
}

bool EngineDriver::isDead(const std::exception_ptr &failure)
{
    const std::optional<EngineFailure> facts = engineFailureIn(failure);
    return facts && facts->kind == EngineFailure::Kind::exited;
}

void EngineDriver::dispose()
{
    disposed_ = true;
    stopNoticeTimers();
    if (engine_) {
        // The stop runs on after the driver is gone; it keeps its own reference to the engine.
        auto stopping = [](std::shared_ptr<GoEngine> e) -> QCoro::Task<> { co_await e->stop(); };
        toolkit::startDetached(stopping(std::exchange(engine_, {})), "引擎停止");
    }
}

void EngineDriver::startNoticeTimers()
{
    auto arm = [this](QTimer *&timer, int delayMs, bool EngineDriver::*notice) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, notice] {
            if (ready())
                return;
            this->*notice = true;
            host_.changed();
        });
        timer->start(delayMs);
    };
    arm(startingTimer_, startingNoticeDelayMs_, &EngineDriver::startingNotice_);
    arm(firstRunTimer_, firstRunNoticeDelayMs_, &EngineDriver::firstRunNotice_);
}

void EngineDriver::stopNoticeTimers()
{
    for (QTimer **timer : {&startingTimer_, &firstRunTimer_}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
    startingNotice_ = false;
    firstRunNotice_ = false;
}

QCoro::Task<bool> EngineDriver::ensure(bool silent)
{
    if (ready())
        co_return true;
    if (disposed_)
        co_return false;
    if (!silent && !startingNotice_)
        startNoticeTimers();
    if (startFuture_) {
        const SharedResult<bool> shared = *startFuture_;
        co_return co_await shared;
    }
    // Held here, not read back from the field: a start that fails before its first wait has
    // already ended, and cleared the field, when startDetached returns.
    const SharedResult<bool> started;
    startFuture_ = started;
    auto run = [](QPointer<EngineDriver> self, SharedResult<bool> started) -> QCoro::Task<> {
        // start never throws; its failures end in the owner's error.
        const bool ok = co_await self->start();
        if (self && self->startFuture_ && *self->startFuture_ == started)
            self->startFuture_.reset();
        started.complete(ok);
    };
    toolkit::startDetached(run(QPointer<EngineDriver>(this), started), "引擎启动");
    co_return co_await started;
}

QCoro::Task<bool> EngineDriver::start()
{
    QPointer<EngineDriver> self(this);
    host_.clearError();
    belief_.allUnknown();
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::shared_ptr<GoEngine> started;
    // Set here only for an engine that replaces one that died; the AI's turn sets it itself.
    bool restarting = false;
    // An engine that is no longer ready (one of its processes exited) is stopped before another
    // is built, so two engines never run at once.
    if (auto old = std::exchange(engine_, {})) {
        // The screen tells of a restart, not of a first start.
        if (old->status() == EngineStatus::error && !restarting_) {
            restarting = restarting_ = true;
            host_.changed();
        }
        try {
            co_await old->stop();
        } catch (...) {}
        if (!self)
            co_return false;
    }
    const auto endRestart = [&] {
        if (restarting)
            restarting_ = false;
    };
    try {
        started = std::shared_ptr<GoEngine>(co_await factory_());
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        ++builds_;
        engine_ = started;
        if (auto *local = dynamic_cast<LocalKataGoEngine *>(started.get())) {
            connect(
                local, &LocalKataGoEngine::processFailed, this,
                [this, engine = std::weak_ptr<GoEngine>(started)] { onProcessFailed(engine.lock()); },
                Qt::QueuedConnection);
        }
        co_await started->start();
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
        HumanRank chosen = host_.rank();
        co_await started->setRank(std::move(chosen));
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        host_.rankKnown(started->rankSupport());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // What was started is stopped again: a failed start leaves no process behind.
        if (started) {
            auto stopping = [](std::shared_ptr<GoEngine> e) -> QCoro::Task<> { co_await e->stop(); };
            toolkit::startDetached(stopping(started), "引擎停止");
        }
        if (!self)
            co_return false;
        if (engine_ == started)
            engine_.reset();
        host_.showError(game_texts::failureText(failure), failure);
        endRestart();
        stopNoticeTimers();
        host_.changed();
        co_return false;
    }
    endRestart();
    stopNoticeTimers();
    reportReady(stopwatch);
    host_.changed();
    co_return true;
}

void EngineDriver::onProcessFailed(const std::shared_ptr<GoEngine> &failed)
{
    // What waited on the process says why itself; a process that failed at rest (killed by the
    // system, stopped for a flood of output) would otherwise leave the engine looking ready.
    if (!failed || failed != engine_ || startFuture_ || restarting_ || host_.errorShown())
        return;
    const auto *local = dynamic_cast<const LocalKataGoEngine *>(failed.get());
    const std::optional<EngineFailure> facts = local ? local->failure() : std::nullopt;
    if (!facts)
        return;
    host_.showFailure(*facts);
    host_.changed();
}

void EngineDriver::reportReady(QElapsedTimer stopwatch)
{
    QVariantMap payload{{QStringLiteral("startupMs"), stopwatch.elapsed()}};
    if (auto *local = dynamic_cast<LocalKataGoEngine *>(engine_.get())) {
        if (auto info = local->backendInfo()) {
            payload.insert(QStringLiteral("backend"), info->backend);
            payload.insert(QStringLiteral("device"), info->device);
        }
    }
    try {
        host_.reportEvent(QStringLiteral("engine_ready"), payload);
    } catch (...) {
        // Telemetry never disturbs play.
    }
}

QCoro::Task<bool> EngineDriver::startAfresh()
{
    QPointer<EngineDriver> self(this);
    if (auto old = std::exchange(engine_, {})) {
        try {
            co_await old->stop();
        } catch (...) {}
        if (!self)
            co_return false;
    }
    belief_.allUnknown();
    // The restart joins a start already under way, so two engines never run at once.
    const bool ok = co_await ensure(true);
    co_return self &&ok;
}

void EngineDriver::replace(std::shared_ptr<GoEngine> old)
{
    if (old == engine_)
        engine_.reset();
    belief_.allUnknown();
    auto restart = [](QPointer<EngineDriver> self, std::shared_ptr<GoEngine> old) -> QCoro::Task<> {
        try {
            co_await old->stop();
        } catch (...) {}
        // The game being put in place comes first; a new engine starts once the old one is gone.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (self)
            co_await self->ensure(true);
    };
    toolkit::startDetached(restart(QPointer<EngineDriver>(this), std::move(old)), "引擎重启");
}
