// Background analysis: the coach's facts of the latest moves, one move at a time, while the engine
// has nothing else to do. Every foreground request interrupts the running job first.
#include "controller/game_controller.h"

#include "controller/analysis_math.h"
#include "toolkit/tasks.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

void moveToEnd(std::vector<int> &queue, int n)
{
    std::erase(queue, n);
    queue.push_back(n);
}

}  // namespace

QString GameController::moveSig(const std::vector<Move> &moves) { return analysismath::moveSig(moves); }

QString GameController::prefixKey(int n) const { return analysismath::prefixKey(game->moves(), n); }

void GameController::enqueueBackground(int n)
{
    const auto &moves = game->moves();
    if (!bgEnabled || n < 1 || std::size_t(n) > moves.size())
        return;
    if (!moves[std::size_t(n) - 1].point || bgFacts.contains(prefixKey(n)))
        return;
    moveToEnd(bgQueue, n);
    kickBackground();
}

bool GameController::bgConditionsHold() const
{
    return engineReady() && moveFacts && !review_.reviewing && !analysing && !aiThinking && !suggesting && !positionBusy
           && !liveReviewBusy && !bgPreempting && engineBusy == 0;
}

bool GameController::bgCanRun() const { return bgEnabled && bgConditionsHold(); }

void GameController::kickBackground()
{
    if (bgRunning || bgQueue.empty() || !bgCanRun())
        return;
    bgRunning = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (bgCanRun() && !bgQueue.empty())
                toolkit::startDetached(bgLoop(), "后台分析");
            else
                bgRunning = false;
        },
        Qt::QueuedConnection);
}

// Guard objects with destructors are avoided in these coroutines: the compiler in use has run
// such a destructor early inside a loop. Every way out is written out instead.
QCoro::Task<> GameController::bgLoop()
{
    QPointer<GameController> self(this);
    try {
        co_await runBackgroundQueue();
    } catch (...) {
    }
    // The loop clears its running flag on every way out.
    if (self)
        bgRunning = false;
}

QCoro::Task<> GameController::runBackgroundQueue()
{
    QPointer<GameController> self(this);
    while (!bgQueue.empty() && bgEnabled) {
        if (!bgConditionsHold())
            break;
        const std::shared_ptr<GoEngine> eng = engine;
        const bool lowPower = co_await eng->lowPowerMode();
        if (!self)
            co_return;
        if (lowPower || !bgEnabled || !bgConditionsHold() || bgQueue.empty())
            break;

        const int n = bgQueue.back();
        bgQueue.pop_back();
        if (std::size_t(n) > game->moves().size() || bgFacts.contains(prefixKey(n)))
            continue;
        // The game was taken back and a pass played at this number: a pass has no facts.
        if (!game->moves()[std::size_t(n) - 1].point)
            continue;

        auto lease = co_await engineLease_.acquire();
        if (!self)
            co_return;
        // A foreground sequence came while the loop waited: let it go first.
        if (!bgConditionsHold() || engineLease_.waiting() > 0) {
            moveToEnd(bgQueue, n);
            break;
        }

        // The job's end is signalled on every path, failures included, so no foreground request
        // can wait for it forever.
        const CompletionSignal jobEnd;
        bgCompleter = jobEnd;
        std::exception_ptr failure;
        try {
            co_await bgAnalyzeMove(n);
        } catch (...) {
            failure = std::current_exception();
        }
        bool recovered = true;
        if (self && failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &e) {
                qDebug().noquote() << QStringLiteral("后台分析第 %1 手失败：").arg(n) + QString::fromUtf8(e.what());
            } catch (...) {
                qDebug().noquote() << QStringLiteral("后台分析第 %1 手失败").arg(n);
            }
            try {
                co_await replayGameOnEngine();
            } catch (...) {
                recovered = false;
            }
        }
        if (self)
            bgCompleter.reset();
        jobEnd.complete(true);
        lease.release();
        if (!self)
            co_return;
        if (!recovered)
            break;
    }
}

QCoro::Task<> GameController::bgAnalyzeMove(int n)
{
    QPointer<GameController> self(this);
    const std::shared_ptr<GoGame> jobGame = game;
    const int generation = gameGeneration;
    const int epoch = jobGame->positionEpoch();
    std::vector<Move> moves = jobGame->moves();
    const int m = int(moves.size());
    // The move may be gone by now: taken back (or turned into a pass) while the job waited for
    // the engine.
    if (n < 1 || n > m || !moves[std::size_t(n) - 1].point)
        co_return;

    if (!belief_.holdsGameAt(m, epoch)) {
        co_await replayGameOnEngine();
        if (!self)
            co_return;
    }
    const std::shared_ptr<GoEngine> eng = engine;
    const QString key = analysismath::prefixKey(moves, n);
    QElapsedTimer stopwatch;
    stopwatch.start();

    // From here until the replay the engine is away from the main game.
    engineMovesAway();
    co_await eng->undo(m - n + 1);
    if (!self)
        co_return;
    const std::function<bool()> cancelled = [self] { return !self || self->bgPreempting; };
    std::optional<MoveFactsResult> facts = co_await moveFacts(*this, moves, n, cancelled);
    if (!self)
        co_return;
    for (int i = n; i < m; ++i) {
        co_await eng->playMove(moves[std::size_t(i)].color, moves[std::size_t(i)].point);
        if (!self)
            co_return;
    }
    markEngineHolds(jobGame, moves, epoch);

    const bool current = gameGeneration == generation && game == jobGame;
    if (facts && !bgPreempting) {
        if (!current)
            co_return;
        worstFactsCache[key] = QStringLiteral("【失误详情】\n") + facts->text;
        bgFacts[key] = std::move(*facts);
        qDebug().noquote() << QStringLiteral("后台算完第 %1 手，%2ms").arg(n).arg(stopwatch.elapsed());
        notifyListeners();
    } else if (bgPreempting) {
        if (current)
            moveToEnd(bgQueue, n);
        qDebug().noquote() << QStringLiteral("后台算第 %1 手被叫停（%2ms），稍后重算").arg(n).arg(stopwatch.elapsed());
    }
}

void GameController::markEngineHolds(const std::shared_ptr<GoGame> &heldGame, const std::vector<Move> &held,
                                     int epoch)
{
    // The engine holds `held` on `heldGame`; it holds the main game's first moves only when that
    // game is still current, unchanged in its set-up and agrees on every one of them.
    // While a position is being set up the board is a scratch board that no move list gives.
    const auto &moves = game->moves();
    const bool agrees = !setupMode && game == heldGame && game->positionEpoch() == epoch && moves.size() >= held.size()
                        && std::equal(held.begin(), held.end(), moves.begin(),
                                      [](const Move &a, const Move &b) { return analysismath::sameMove(a, b); });
    if (agrees)
        belief_.gameHeld(int(held.size()), epoch);
    else
        belief_.gameUnknown();
    belief_.reviewUnknown();
}

void GameController::engineMovesAway()
{
    // Marked before the engine is moved, so that a failure half-way leaves nothing claimed.
    belief_.allUnknown();
}

QCoro::Task<> GameController::preemptBackground()
{
    if (!bgCompleter)
        co_return;
    QPointer<GameController> self(this);
    const CompletionSignal signal = *bgCompleter;
    bgPreempting = true;
    if (engine)
        engine->cancelAnalysis();
    co_await signal;
    if (!self)
        co_return;
    bgPreempting = false;
    if (engine)
        engine->resumeAnalysis();
}

QCoro::Task<> GameController::resetBackground()
{
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        co_return;
    bgQueue.clear();
    bgFacts.clear();
}
