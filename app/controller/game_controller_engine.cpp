// Engine driving on the game: keeping the engine on the main game's position, the AI's turn with
// one restart after a crash, the steps the player starts, and the performance reports. The
// engine's own life (its start, stop and replacement) is the EngineDriver's.

#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"

#include "toolkit/tasks.h"

#include <QDebug>
#include <QScopeGuard>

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
    return driver_->ready();
}

bool GameController::engineStartingNotice() const
{
    return driver_->startingNotice();
}

bool GameController::engineFirstRunNotice() const
{
    return driver_->firstRunNotice();
}

bool GameController::engineRestarting() const
{
    return driver_->restarting();
}

const std::shared_ptr<GoEngine> &GameController::engine() const
{
    return driver_->engine();
}

EngineBelief &GameController::belief()
{
    return driver_->belief();
}

const EngineBelief &GameController::belief() const
{
    return driver_->belief();
}

QCoro::Task<> GameController::warmUpEngine()
{
    if (mode_ != GameMode::vsAI || engineReady() || driver_->startingNotice())
        co_return;
    co_await driver_->ensure(true);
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
        const bool ok = co_await driver_->ensure();
        if (!self || !ok)
            co_return false;
    }
    if (!belief().holdsGame(*state_.game)) {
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
    const auto e = engine();
    const auto g = state_.game;
    const int epoch = g->positionEpoch();
    // Read together before the first wait: a set-up committed meanwhile changes both.
    const std::vector<PlacedStone> setup = g->setup();
    const std::vector<Move> moves = g->moves();
    belief().allUnknown();  // the review position the engine held is gone too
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
    if (e == engine())
        markEngineHolds(g, moves, epoch);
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
            belief().gameUnknown();
            break;
        }
        const bool again = co_await recoverAiTurn(failure, restartTried);
        if (!self)
            co_return;
        if (!again)
            break;
        restartTried = true;
    }

    endAiTurn(turnGame, generation, turn);
    // The answer of a replaced game was dropped; the AI may be due in the game that replaced it.
    if (generation.stale() && aiDue())
        co_await aiTurn();
}

QCoro::Task<bool> GameController::recoverAiTurn(std::exception_ptr failure, bool restartTried)
{
    QPointer<GameController> self(this);
    const bool dead = EngineDriver::isDead(failure);
    if (dead && !restartTried) {
        const bool restarted = co_await restartEngineAfterCrash();
        if (!self)
            co_return false;
        notifyListeners();
        if (restarted)
            co_return true;
        // The new start's own failure, when it had one, says more than the first exit.
        const std::optional<EngineFailure> facts = errorFailure_ ? errorFailure_ : engineFailureIn(failure);
        errorMessage_ = turnFailureText(facts, QStringLiteral("AI 引擎意外退出，自动重启也没成功"));
        errorFailure_ = facts;
    } else if (dead) {
        const std::optional<EngineFailure> facts = engineFailureIn(failure);
        errorMessage_ = turnFailureText(facts, QStringLiteral("AI 引擎连续两次意外退出"));
        errorFailure_ = facts;
    } else {
        showError(QStringLiteral("AI 走子失败：") + game_texts::failureText(failure), failure);
    }
    belief().gameUnknown();
    co_return false;
}

void GameController::endAiTurn(const std::shared_ptr<GoGame> &turnGame, const toolkit::Generation::Token &generation,
                               const toolkit::Generation::Token &turn)
{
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
}

bool GameController::aiTurnLeftBehind(const std::shared_ptr<GoGame> &turnGame,
                                      const toolkit::Generation::Token &generation, bool outOfStep)
{
    const bool current =
        mode_ == GameMode::vsAI && !isOver() && state_.game == turnGame && !generation.stale() && !setup_.active;
    if (current && !outOfStep)
        return false;
    belief().gameUnknown();
    return true;
}

QCoro::Task<> GameController::playOneAiMove(std::shared_ptr<GoGame> turnGame, toolkit::Generation::Token generation)
{
    QPointer<GameController> self(this);
    // A turn no longer current (or out of step for another reason) ends here, and what the engine
    // holds is unknown from then on.
    const auto leftBehind = [&](bool outOfStep = false) {
        return !self || aiTurnLeftBehind(turnGame, generation, outOfStep);
    };
    const bool started = co_await driver_->ensure();
    if (!self || !started)
        co_return;  // the start failure is in errorMessage
    co_await warmLiveReview();
    if (leftBehind())
        co_return;

    auto lease = co_await driver_->lease().acquire();
    if (leftBehind())
        co_return;
    // The engine may have gone away while this turn waited: a new one starts (its start needs no
    // lease).
    const bool ready = co_await driver_->ensure();
    if (!self || !ready)
        co_return;
    const auto e = engine();
    // Leaving the game stops this engine while the turn has commands on it.
    aiTurnEngine_ = e;
    const auto done = qScopeGuard([this, self, e] {
        if (self && aiTurnEngine_ == e)
            aiTurnEngine_.reset();
    });
    co_await bringEngineToGame();
    if (leftBehind(belief().syncedMoves() != int(state_.game->moves().size())))
        co_return;

    const Stone color = state_.game->toPlay();
    QElapsedTimer stopwatch;
    stopwatch.start();
    belief().allUnknown();  // the engine plays its own move into its position
    const EngineMove answer = co_await e->genMove(color);
    if (!self)
        co_return;
    sendPerf(QStringLiteral("move"), visitsMove, stopwatch);

    if (leftBehind(e != engine()))
        co_return;  // the answer belongs to a game that is gone
    const bool inStep = placeAiAnswer(color, answer);
    if (inStep)
        belief().gameHeld(int(state_.game->moves().size()), state_.game->positionEpoch());
    // The turn's commands on the engine end with its lease: from here on another sequence may
    // have the engine, and leaving the game must not stop it under that sequence.
    aiTurnEngine_.reset();
    lease.release();
    if (inStep)
        co_await warmLiveReview();
}

bool GameController::placeAiAnswer(Stone color, const EngineMove &answer)
{
    if (answer.resign) {
        state_.resignedColor = color;
        persistResume();
        return false;  // the engine was told nothing of a resignation; replay if play goes on
    }
    if (!answer.point) {
        state_.game->pass(color);
        positionChanged(std::nullopt);
        if (state_.game->consecutivePasses() < 2)
            aiPassedNotice_ = true;
        persistResume();
        return true;
    }
    const MoveResult result = state_.game->playMove(answer.point->x, answer.point->y, color);
    if (result.ok) {
        recordMove(*answer.point);
        return true;
    }
    showError(QStringLiteral("AI 走子失败：")
              + QStringLiteral("AI 给出了不合规的一手 %1（%2）")
                    .arg(QString::fromStdString(coordLabel(*answer.point, state_.game->size())),
                         QString::fromStdString(result.message.value_or(std::string()))));
    return false;
}

void GameController::leaveAiTurn()
{
    if (!session_.aiThinking)
        return;
    session_.aiThinking = false;
    const std::shared_ptr<GoEngine> waitedOn = std::exchange(aiTurnEngine_, {});
    if (!waitedOn || waitedOn != engine())
        return;
    // A silent engine would hold the next game's commands behind the answer it never gives.
    driver_->replace(waitedOn);
}

QCoro::Task<bool> GameController::recoverEngineStep(std::exception_ptr failure, QString what)
{
    QPointer<GameController> self(this);
    belief().gameUnknown();
    belief().reviewUnknown();
    if (!EngineDriver::isDead(failure)) {
        showError(what + QStringLiteral("失败：") + game_texts::failureText(failure), failure);
        notifyListeners();
        co_return false;
    }
    // The engine died on the step (a network it loads again for a new size and cannot read): a
    // new one at once, which takes the game as it is now.
    const bool restarted = co_await restartEngineAfterCrash();
    if (!self)
        co_return false;
    // The new start's own failure, when it had one, says more than the first exit.
    if (!restarted && !errorMessage_)
        showError(what + QStringLiteral("失败：") + game_texts::failureText(failure), failure);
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
            self->belief().gameUnknown();
            self->showError(what + QStringLiteral("失败：") + game_texts::failureText(failure), failure);
            self->notifyListeners();
        }
    };
    toolkit::startDetached(run(QPointer<GameController>(this), std::move(step), what), what.toUtf8().constData());
}

QCoro::Task<bool> GameController::restartEngineAfterCrash()
{
    QPointer<GameController> self(this);
    // The banner says the engine is being restarted until the new one holds the game or failed.
    clearError();
    driver_->setRestarting(true);
    notifyListeners();
    bool ok = co_await driver_->startAfresh();
    if (!self)
        co_return false;
    if (ok) {
        try {
            auto lease = co_await driver_->lease().acquire();
            if (!self)
                co_return false;
            co_await replayGameOnEngine();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("崩溃重启后重放失败：") + QString::fromUtf8(error.what());
            ok = false;
        }
        if (!self)
            co_return false;
    }
    driver_->setRestarting(false);
    co_return ok &&engineReady();
}
