// Engine driving: one shared start with two timed notices, keeping the engine on the main game's
// position, the AI's turn with one restart after a crash, and the performance reports.

#include "controller/game_controller.h"
#include "controller/game_texts.h"

#include "engine/local_katago_engine.h"
#include "toolkit/tasks.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString kAskForReport = QStringLiteral("请到「意见反馈」提交一次并附带诊断日志，我们来查。");

// An engine failure that ended the AI's turn: what happened, how the engine ended and its own
// reason: "AI 引擎连续两次意外退出：AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory。请到…".
QString turnFailureText(const std::optional<EngineFailure> &failure, const QString &what)
{
    if (!failure)
        return what + QStringLiteral("。") + kAskForReport;
    if (failure->kind == EngineFailure::Kind::exited)
        return what + QStringLiteral("：") + failure->text() + QStringLiteral("。") + kAskForReport;
    return QStringLiteral("%1（%2）。").arg(failure->text(), what) + kAskForReport;
}

}  // namespace

void GameController::showError(QString text, const std::exception_ptr &failure)
{
    errorMessage_ = std::move(text);
    errorFailure_ = failure ? engineFailureIn(failure) : std::nullopt;
}

void GameController::clearError()
{
    errorMessage_.reset();
    errorFailure_.reset();
}

bool GameController::engineReady() const
{
    if (!engine_)
        return false;
    const EngineStatus status = engine_->status();
    return status == EngineStatus::ready || status == EngineStatus::thinking;
}

QCoro::Task<> GameController::warmUpEngine()
{
    if (mode_ != GameMode::vsAI || engineReady() || engineStartingNotice_)
        co_return;
    co_await ensureEngine(true);
}

void GameController::startNoticeTimers()
{
    auto arm = [this](QTimer *&timer, int delayMs, bool GameController::*notice) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, notice] {
            if (engineReady())
                return;
            this->*notice = true;
            notifyListeners();
        });
        timer->start(delayMs);
    };
    arm(engineStartingTimer_, startingNoticeDelayMs_, &GameController::engineStartingNotice_);
    arm(engineFirstRunTimer_, firstRunNoticeDelayMs_, &GameController::engineFirstRunNotice_);
}

void GameController::stopNoticeTimers()
{
    for (QTimer **timer : {&engineStartingTimer_, &engineFirstRunTimer_}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
    engineStartingNotice_ = false;
    engineFirstRunNotice_ = false;
}

QCoro::Task<bool> GameController::ensureEngine(bool silent)
{
    if (engineReady())
        co_return true;
    if (disposed_)
        co_return false;
    if (!silent && !engineStartingNotice_)
        startNoticeTimers();
    if (engineStartFuture_) {
        const SharedResult<bool> shared = *engineStartFuture_;
        co_return co_await shared;
    }
    // Held here, not read back from the field: a start that fails before its first wait has
    // already ended, and cleared the field, when startDetached returns.
    const SharedResult<bool> start;
    engineStartFuture_ = start;
    auto run = [](QPointer<GameController> self, SharedResult<bool> start) -> QCoro::Task<> {
        // startEngine never throws; its failures end in errorMessage.
        const bool ok = co_await self->startEngine();
        if (self && self->engineStartFuture_ && *self->engineStartFuture_ == start)
            self->engineStartFuture_.reset();
        start.complete(ok);
    };
    toolkit::startDetached(run(QPointer<GameController>(this), start), "引擎启动");
    co_return co_await start;
}

QCoro::Task<bool> GameController::startEngine()
{
    QPointer<GameController> self(this);
    clearError();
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
        if (old->status() == EngineStatus::error && !engineRestarting_) {
            restarting = engineRestarting_ = true;
            notifyListeners();
        }
        try {
            co_await old->stop();
        } catch (...) {}
        if (!self)
            co_return false;
    }
    const auto endRestart = [&] {
        if (restarting)
            engineRestarting_ = false;
    };
    try {
        started = std::shared_ptr<GoEngine>(co_await engineFactory_());
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        ++engineBuilds_;
        engine_ = started;
        if (auto *local = dynamic_cast<LocalKataGoEngine *>(started.get())) {
            connect(
                local, &LocalKataGoEngine::processFailed, this,
                [this, engine = std::weak_ptr<GoEngine>(started)] { onEngineProcessFailed(engine.lock()); },
                Qt::QueuedConnection);
        }
        co_await started->start();
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        HumanRank chosen = rank_;  // arguments are named: see game_resume_store.cpp
        co_await started->setRank(std::move(chosen));
        if (!self || disposed_)
            throw GoEngineException(QStringLiteral("对局已关闭"));
        rankSupport_ = started->rankSupport();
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
        showError(gametexts::failureText(failure), failure);
        endRestart();
        stopNoticeTimers();
        notifyListeners();
        co_return false;
    }
    endRestart();
    stopNoticeTimers();
    reportEngineReady(stopwatch);
    notifyListeners();
    co_return true;
}

void GameController::onEngineProcessFailed(const std::shared_ptr<GoEngine> &failed)
{
    // What waited on the process says why itself; a process that failed at rest (killed by the
    // system, stopped for a flood of output) would otherwise leave the engine looking ready.
    if (!failed || failed != engine_ || engineStartFuture_ || engineRestarting_ || errorMessage_)
        return;
    const auto *local = dynamic_cast<const LocalKataGoEngine *>(failed.get());
    const std::optional<EngineFailure> facts = local ? local->failure() : std::nullopt;
    if (!facts)
        return;
    errorMessage_ = facts->text();
    errorFailure_ = facts;
    notifyListeners();
}

void GameController::reportEngineReady(QElapsedTimer stopwatch)
{
    QVariantMap payload{{QStringLiteral("startupMs"), stopwatch.elapsed()}};
    if (auto *local = dynamic_cast<LocalKataGoEngine *>(engine_.get())) {
        if (auto info = local->backendInfo()) {
            payload.insert(QStringLiteral("backend"), info->backend);
            payload.insert(QStringLiteral("device"), info->device);
        }
    }
    try {
        if (services_.reportEvent)
            services_.reportEvent(QStringLiteral("engine_ready"), payload);
    } catch (...) {
        // Telemetry never disturbs play.
    }
}

void GameController::sendPerf(const QString &kind, int visits, QElapsedTimer stopwatch)
{
    try {
        if (services_.reportPerf)
            services_.reportPerf(kind, visits, stopwatch.elapsed());
    } catch (...) {}
}

QCoro::Task<bool> GameController::ensureEngineSynced()
{
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        co_return false;
    if (!engineReady()) {
        const bool ok = co_await ensureEngine();
        if (!self || !ok)
            co_return false;
    }
    if (!belief_.holdsGame(*state_.game)) {
        co_await resyncEngine();
        if (!self)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> GameController::resyncEngine()
{
    QPointer<GameController> self(this);
    const auto lease = co_await takeEngine();
    if (!self)
        co_return;
    co_await replayGameOnEngine();
}

QCoro::Task<> GameController::replayGameOnEngine()
{
    if (!engineReady())
        co_return;
    QPointer<GameController> self(this);
    // The game and the engine are held here: neither may change under the replay.
    const auto e = engine_;
    const auto g = state_.game;
    const int epoch = g->positionEpoch();
    // Read together before the first wait: a set-up committed meanwhile changes both.
    const std::vector<PlacedStone> setup = g->setup();
    const std::vector<Move> moves = g->moves();
    belief_.allUnknown();  // the review position the engine held is gone too
    co_await e->newGame(g->size(), g->komi());
    if (!self)
        co_return;
    if (!setup.empty()) {
        std::vector<PlacedStone> stones = setup;
        co_await e->setPosition(std::move(stones));
        if (!self)
            co_return;
    }
    for (const Move &m : moves) {
        co_await e->playMove(m.color, m.point);
        if (!self)
            co_return;
    }
    // Only a replay of the game that is still current, into the engine still in use, counts, and
    // only as far as the game still has the replayed moves (an undo and another move meanwhile
    // would keep the count but not the position).
    if (e == engine_)
        markEngineHolds(g, moves, epoch);
}

bool GameController::isEngineDead(const std::exception_ptr &failure)
{
    // Only an exit is worth a new process: a reply past its time or size limit would come again.
    const std::optional<EngineFailure> facts = engineFailureIn(failure);
    return facts && facts->kind == EngineFailure::Kind::exited;
}

QCoro::Task<> GameController::aiTurn()
{
    if (mode_ != GameMode::vsAI || isOver() || session_.aiThinking)
        co_return;
    QPointer<GameController> self(this);
    const auto turnGame = state_.game;
    const toolkit::Generation::Token generation = gameGeneration_.take();
    const toolkit::Generation::Token turn = aiTurns_.next();
    session_.aiThinking = true;
    notifyListeners();
    co_await preemptBackground();
    if (!self)
        co_return;

    bool restartTried = false;
    for (;;) {
        std::exception_ptr failure;
        try {
            std::shared_ptr<GoGame> g = turnGame;
            co_await playOneAiMove(std::move(g), generation);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure)
            break;
        if (generation.stale()) {
            // The game was left while the engine thought: its failure is how the wait ended.
            belief_.gameUnknown();
            break;
        }
        if (!restartTried && isEngineDead(failure)) {
            restartTried = true;
            clearError();
            engineRestarting_ = true;
            notifyListeners();
            const bool restarted = co_await restartEngineAfterCrash();
            if (!self)
                co_return;
            engineRestarting_ = false;
            notifyListeners();
            if (restarted)
                continue;
            // The new start's own failure, when it had one, says more than the first exit.
            const std::optional<EngineFailure> facts = errorFailure_ ? errorFailure_ : engineFailureIn(failure);
            errorMessage_ = turnFailureText(facts, QStringLiteral("AI 引擎意外退出，自动重启也没成功"));
            errorFailure_ = facts;
        } else if (isEngineDead(failure)) {
            const std::optional<EngineFailure> facts = engineFailureIn(failure);
            errorMessage_ = turnFailureText(facts, QStringLiteral("AI 引擎连续两次意外退出"));
            errorFailure_ = facts;
        } else {
            showError(QStringLiteral("AI 走子失败：") + gametexts::failureText(failure), failure);
        }
        belief_.gameUnknown();
        break;
    }

    // Only the flag this turn set is cleared: a newer turn may own it by now.
    if (!turn.stale())
        session_.aiThinking = false;
    notifyListeners();
    if (state_.game == turnGame && !generation.stale() && !isOver()) {
        const int n = int(state_.game->moves().size());
        if (n >= 2)
            enqueueBackground(n - 1);
        if (n >= 1)
            enqueueBackground(n);
    }
    kickBackground();
    // The answer of a replaced game was dropped; the AI may be due in the game that replaced it.
    if (generation.stale() && aiDue())
        co_await aiTurn();
}

QCoro::Task<> GameController::playOneAiMove(std::shared_ptr<GoGame> turnGame, toolkit::Generation::Token generation)
{
    QPointer<GameController> self(this);
    const auto stillCurrent = [&] {
        return self && mode_ == GameMode::vsAI && !isOver() && state_.game == turnGame && !generation.stale()
               && !setup_.active;
    };
    // A turn no longer current (or out of step for another reason) ends here, and what the engine
    // holds is unknown from then on.
    const auto leftBehind = [&](bool outOfStep = false) {
        if (stillCurrent() && !outOfStep)
            return false;
        if (self)
            belief_.gameUnknown();
        return true;
    };
    if (!engineReady()) {
        const bool ok = co_await ensureEngine();
        if (!self || !ok)
            co_return;  // the start failure is in errorMessage
    }
    co_await warmLiveReview();
    if (leftBehind())
        co_return;

    auto lease = co_await engineLease_.acquire();
    if (leftBehind())
        co_return;
    if (!engineReady()) {
        // The engine went away while this turn waited: start a new one (its start needs no lease).
        const bool ok = co_await ensureEngine();
        if (!self || !ok)
            co_return;
    }
    const auto e = engine_;
    // Leaving the game stops this engine while the turn has commands on it.
    aiTurnEngine_ = e;
    const auto done = qScopeGuard([this, self, e] {
        if (self && aiTurnEngine_ == e)
            aiTurnEngine_.reset();
    });
    const int moveCount = int(state_.game->moves().size());
    if (!belief_.holdsGamePrefix(moveCount, state_.game->positionEpoch())) {
        co_await replayGameOnEngine();
        if (!self)
            co_return;
    } else {
        const std::vector<Move> moves = state_.game->moves();  // a copy: the game may change meanwhile
        const int epoch = state_.game->positionEpoch();
        const int from = belief_.syncedMoves();
        engineMovesAway();  // out of step until every missing move is in
        for (int i = from; i < moveCount; ++i) {
            co_await e->playMove(moves[std::size_t(i)].color, moves[std::size_t(i)].point);
            if (!self)
                co_return;
        }
        markEngineHolds(turnGame, moves, epoch);
    }
    if (leftBehind(belief_.syncedMoves() != int(state_.game->moves().size())))
        co_return;

    const Stone color = state_.game->toPlay();
    QElapsedTimer stopwatch;
    stopwatch.start();
    belief_.allUnknown();  // the engine plays its own move into its position
    const EngineMove answer = co_await e->genMove(color);
    if (!self)
        co_return;
    sendPerf(QStringLiteral("move"), visitsMove, stopwatch);

    if (leftBehind(e != engine_))
        co_return;  // the answer belongs to a game that is gone
    bool inStep = true;
    if (answer.resign) {
        state_.resignedColor = color;
        inStep = false;  // the engine was told nothing of a resignation; replay if play goes on
        persistResume();
    } else if (!answer.point) {
        state_.game->pass(color);
        positionChanged(std::nullopt);
        if (state_.game->consecutivePasses() < 2)
            aiPassedNotice_ = true;
        persistResume();
    } else {
        const MoveResult result = state_.game->playMove(answer.point->x, answer.point->y, color);
        if (result.ok) {
            recordMove(color, *answer.point);
        } else {
            inStep = false;
            showError(QStringLiteral("AI 走子失败：")
                      + QStringLiteral("AI 给出了不合规的一手 %1（%2）")
                            .arg(QString::fromStdString(coordLabel(*answer.point, state_.game->size())),
                                 QString::fromStdString(result.message.value_or(std::string()))));
        }
    }
    if (inStep)
        belief_.gameHeld(int(state_.game->moves().size()), state_.game->positionEpoch());
    // The turn's commands on the engine end with its lease: from here on another sequence may
    // have the engine, and leaving the game must not stop it under that sequence.
    aiTurnEngine_.reset();
    lease.release();
    if (inStep)
        co_await warmLiveReview();
}

void GameController::leaveAiTurn()
{
    if (!session_.aiThinking)
        return;
    session_.aiThinking = false;
    const std::shared_ptr<GoEngine> waitedOn = std::exchange(aiTurnEngine_, {});
    if (!waitedOn || waitedOn != engine_)
        return;
    // A silent engine would hold the next game's commands behind the answer it never gives.
    replaceEngine(waitedOn);
}

void GameController::replaceEngine(std::shared_ptr<GoEngine> old)
{
    if (old == engine_)
        engine_.reset();
    belief_.allUnknown();
    auto restart = [](QPointer<GameController> self, std::shared_ptr<GoEngine> old) -> QCoro::Task<> {
        try {
            co_await old->stop();
        } catch (...) {}
        // The game being put in place comes first; a new engine starts once the old one is gone.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (self)
            co_await self->ensureEngine(true);
    };
    toolkit::startDetached(restart(QPointer<GameController>(this), std::move(old)), "引擎重启");
}

QCoro::Task<bool> GameController::recoverEngineStep(std::exception_ptr failure, QString what)
{
    QPointer<GameController> self(this);
    belief_.gameUnknown();
    belief_.reviewUnknown();
    if (!isEngineDead(failure)) {
        showError(what + QStringLiteral("失败：") + gametexts::failureText(failure), failure);
        notifyListeners();
        co_return false;
    }
    // The engine died on the step (a network it loads again for a new size and cannot read): a
    // new one at once, which takes the game as it is now.
    clearError();
    engineRestarting_ = true;
    notifyListeners();
    const bool restarted = co_await restartEngineAfterCrash();
    if (!self)
        co_return false;
    engineRestarting_ = false;
    // The new start's own failure, when it had one, says more than the first exit.
    if (!restarted && !errorMessage_)
        showError(what + QStringLiteral("失败：") + gametexts::failureText(failure), failure);
    notifyListeners();
    co_return restarted;
}

QCoro::Task<bool> GameController::runEngineStep(const std::function<QCoro::Task<>()> &step, QString what)
{
    QPointer<GameController> self(this);
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (!failure)
        co_return true;
    const bool inStep = co_await recoverEngineStep(failure, std::move(what));
    co_return self &&inStep;
}

void GameController::startShown(QCoro::Task<> step, const QString &what)
{
    auto run = [](QPointer<GameController> self, QCoro::Task<> step, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(step);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (!self)
                co_return;
            self->belief_.gameUnknown();
            self->showError(what + QStringLiteral("失败：") + gametexts::failureText(failure), failure);
            self->notifyListeners();
        }
    };
    toolkit::startDetached(run(QPointer<GameController>(this), std::move(step), what), what.toUtf8().constData());
}

QCoro::Task<bool> GameController::restartEngineAfterCrash()
{
    QPointer<GameController> self(this);
    if (auto old = std::exchange(engine_, {})) {
        try {
            co_await old->stop();
        } catch (...) {}
        if (!self)
            co_return false;
    }
    belief_.allUnknown();
    // The restart joins a start already under way, so two engines never run at once.
    const bool ok = co_await ensureEngine(true);
    if (!self || !ok)
        co_return false;
    try {
        auto lease = co_await engineLease_.acquire();
        if (!self)
            co_return false;
        co_await replayGameOnEngine();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("崩溃重启后重放失败：") + QString::fromUtf8(error.what());
        co_return false;
    }
    if (!self)
        co_return false;
    co_return engineReady();
}
