// Background analysis: the coach's facts of the latest moves, one move at a time, while the engine
// has nothing else to do. Every foreground request interrupts the running job first.
#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/review_board.h"

#include "controller/analysis_math.h"
#include "toolkit/tasks.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

QCoro::Task<bool> askLowPower(std::shared_ptr<GoEngine> engine)
{
    co_return co_await engine->lowPowerMode();
}

}  // namespace

QString GameController::moveSig(const std::vector<Move> &moves)
{
    return analysis_math::moveSig(moves);
}

QString GameController::prefixKey(int n) const
{
    return analysis_math::prefixKey(state_.game->moves(), n);
}

BackgroundAnalyzer::Host GameController::backgroundHost()
{
    BackgroundAnalyzer::Host host;
    host.idle = [this] {
        return engineReady() && moveFacts_ && !review_->state().reviewing && !session_.analysing && !session_.aiThinking
               && !suggesting_ && !positionBusy_ && !liveReviewBusy_;
    };
    host.lowPower = [this] { return askLowPower(engine()); };
    host.wanted = [this](int n) {
        const auto &moves = state_.game->moves();
        return n >= 1 && std::size_t(n) <= moves.size() && moves[std::size_t(n) - 1].point
               && !background_.state().facts.contains(prefixKey(n));
    };
    host.analyze = [this](int n) { return bgAnalyzeMove(n); };
    host.recover = [this] { return replayGameOnEngine(); };
    host.interruptEngine = [this](bool cut) {
        if (!engine())
            return;
        if (cut)
            engine()->cancelAnalysis();
        else
            engine()->resumeAnalysis();
    };
    return host;
}

void GameController::enqueueBackground(int n)
{
    background_.enqueue(n);
}

void GameController::kickBackground()
{
    background_.kick();
}

QCoro::Task<> GameController::bgAnalyzeMove(int n)
{
    QPointer<GameController> self(this);
    const std::shared_ptr<GoGame> jobGame = state_.game;
    const toolkit::Generation::Token generation = gameGeneration_.take();
    const int epoch = jobGame->positionEpoch();
    std::vector<Move> moves = jobGame->moves();
    const int m = int(moves.size());
    // The move may be gone by now: taken back (or turned into a pass) while the job waited for
    // the engine.
    if (n < 1 || n > m || !moves[std::size_t(n) - 1].point)
        co_return;

    const std::shared_ptr<GoEngine> eng = engine();
    const QString key = analysis_math::prefixKey(moves, n);
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::optional<MoveFactsResult> facts;
    try {
        if (!belief().holdsGameAt(m, epoch)) {
            co_await replayGameOnEngine();
            if (!self)
                co_return;
        }
        // From here until the replay the engine is away from the main game.
        engineMovesAway();
        co_await eng->undo(m - n + 1);
        if (!self)
            co_return;
        const std::function<bool()> cancelled = [self] { return !self || self->background_.state().preempting; };
        facts = co_await moveFacts_(moves, n, cancelled);
        if (!self)
            co_return;
        for (int i = n; i < m; ++i) {
            co_await eng->playMove(moves[std::size_t(i)].color, moves[std::size_t(i)].point);
            if (!self)
                co_return;
        }
    } catch (...) {
        // An engine that failed on the job of a game no longer shown (a command past its time
        // limit, a process gone) is replaced without a word: its failure is none of the new game's.
        if (self && generation.stale() && eng == engine() && !engineReady())
            driver_->replace(eng);
        throw;
    }
    markEngineHolds(jobGame, moves, epoch);

    const bool current = !generation.stale() && state_.game == jobGame;
    if (facts && !background_.state().preempting) {
        if (!current)
            co_return;
        worstFactsCache_[key] = QStringLiteral("【失误详情】\n") + facts->text;
        background_.storeFacts(key, std::move(*facts));
        qDebug().noquote() << QStringLiteral("后台算完第 %1 手，%2ms").arg(n).arg(stopwatch.elapsed());
        notifyListeners();
    } else if (background_.state().preempting) {
        if (current)
            background_.requeue(n);
        qDebug().noquote() << QStringLiteral("后台算第 %1 手被叫停（%2ms），稍后重算").arg(n).arg(stopwatch.elapsed());
    }
}

void GameController::markEngineHolds(const std::shared_ptr<GoGame> &heldGame, const std::vector<Move> &held, int epoch)
{
    // The engine holds `held` on `heldGame`; it holds the main game's first moves only when that
    // game is still current, unchanged in its set-up and agrees on every one of them.
    // While a position is being set up the board is a scratch board that no move list gives.
    const auto &moves = state_.game->moves();
    const bool agrees = !setup_.active && state_.game == heldGame && state_.game->positionEpoch() == epoch
                        && moves.size() >= held.size()
                        && std::equal(held.begin(), held.end(), moves.begin(),
                                      [](const Move &a, const Move &b) { return analysis_math::sameMove(a, b); });
    if (agrees)
        belief().gameHeld(int(held.size()), epoch);
    else
        belief().gameUnknown();
    belief().reviewUnknown();
}

void GameController::engineMovesAway()
{
    // Marked before the engine is moved, so that a failure half-way leaves nothing claimed.
    belief().allUnknown();
}

QCoro::Task<> GameController::preemptBackground()
{
    return background_.preempt();
}

QCoro::Task<std::optional<toolkit::FifoLock::Guard>> GameController::takeEngine()
{
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        co_return std::nullopt;
    auto lease = co_await driver_->lease().acquire();
    if (!self)
        co_return std::nullopt;
    co_return std::optional<toolkit::FifoLock::Guard>(std::move(lease));
}
