// Whole-game analysis (before review) and the live review of the game in progress.
#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"

#include "controller/analysis_math.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

// Evaluates the positions of a game on the engine and builds lists of MoveAnalysis, entry 0 for
// the start and entry i for the position after move i. The whole-game run publishes
// session_.analyses once it is complete, while the live review extends session_.liveAnalyses by
// the moves it lacks, within a time budget. Both hold the engine lease while they send commands,
// and both mark the belief when the engine leaves the main game and when it is back. Waits are
// followed by a check of self, because the controller may be gone by then.
bool GameController::analysesCoverGame() const
{
    return !session_.analyses.empty() && session_.analysesSig == analysis_math::moveSig(state_.game->moves());
}

// The newest run wins: it makes older tokens stale, then waits for the older run's signal. If B
// and C both wait for A, B finds its token stale on waking and leaves, and C goes on.
QCoro::Task<> GameController::analyzeGame()
{
    if (state_.game->moves().empty())
        co_return;
    QPointer<GameController> self(this);
    // A newer run, or the end of this game's session, makes this one stale.
    analysisRuns_.advance();
    const toolkit::Generation::Token token = analysisRuns_.take();
    if (analyseCompleter_) {
        // Copied, since the member may be replaced or destroyed during the wait.
        const CompletionSignal previous = *analyseCompleter_;
        co_await previous;
        if (!self)
            co_return;
    }
    if (token.stale())
        co_return;

    // The run's end is signalled on every path, so a later run never waits forever.
    const CompletionSignal done;
    analyseCompleter_ = done;
    session_.analysing = true;
    session_.analyseProgress = 0;
    session_.analyses.clear();
    session_.analysesSig.clear();
    notifyListeners();

    bool stored = false;
    std::exception_ptr failure;
    try {
        stored = co_await analyzeGameRun(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed through the local copy before self is checked, so that a waiting run is released
    // even when the controller is gone.
    done.complete(true);
    if (!self)
        co_return;
    // A stale run shows no error and leaves the analysing flag alone, as a newer run may already
    // own it.
    const bool current = !token.stale();
    if (failure && current)
        showError(QStringLiteral("复盘分析失败：") + game_texts::failureText(failure), failure);
    // The run may have ended half-way through its commands, so the next use of the engine has to
    // replay the game.
    if (!stored)
        belief().gameUnknown();
    if (current) {
        session_.analysing = false;
        notifyListeners();
    }
}

QCoro::Task<bool> GameController::analyzeGameRun(toolkit::Generation::Token token)
{
    QPointer<GameController> self(this);
    const auto lease = co_await takeEngine();
    if (!self)
        co_return false;
    bool ready = engineReady();
    if (!ready && !token.stale()) {
        ready = co_await driver_->ensure();
        if (!self)
            co_return false;
    }
    if (!ready || token.stale())
        co_return false;

    // The run works on this snapshot, because the player may add or take back moves during the
    // waits below.
    const std::shared_ptr<GoGame> runGame = state_.game;
    const std::vector<Move> moves = runGame->moves();
    const std::vector<PlacedStone> setup = runGame->setup();
    const int epoch = runGame->positionEpoch();
    const std::shared_ptr<GoEngine> eng = engine();
    engineMovesAway();
    co_await eng->newGame(size_, komi_);
    if (!self)
        co_return false;
    if (!setup.empty()) {
        co_await eng->setPosition(setup);
        if (!self)
            co_return false;
    }
    std::vector<MoveAnalysis> list;
    const auto start = co_await eng->evaluate();
    if (!self)
        co_return false;
    list.push_back(analysis_math::startEntry(start));
    const int n = int(moves.size());
    for (int i = 0; i < n && !token.stale(); ++i) {
        const Move &move = moves[std::size_t(i)];
        co_await eng->playMove(move.color, move.point);
        if (!self)
            co_return false;
        const auto eval = co_await eng->evaluate();
        if (!self)
            co_return false;
        // Each entry builds on the one before: at i = 2 the list ends with the entry after move 2,
        // and move 3 is added.
        list.push_back(analysis_math::moveEntry(list.back(), i + 1, move, eval));
        if (!token.stale()) {
            session_.analyseProgress = double(i + 1) / n;
            notifyListeners();
        }
    }
    if (token.stale() || state_.game != runGame)
        co_return false;
    session_.analyses = std::move(list);
    // Signed with the snapshot's moves: if the game gained a move meanwhile, the list is kept but
    // analysesCoverGame compares it with the longer game.
    session_.analysesSig = analysis_math::moveSig(moves);
    // The engine holds the analysed game, which is the main game unless it moved on meanwhile.
    markEngineHolds(runGame, moves, epoch);
    // Replayed directly, under the lease held here; resyncEngine would ask for the lease again.
    if (!belief().holdsGame(*state_.game))
        co_await replayGameOnEngine();
    co_return true;
}

int GameController::alignedPrefix() const
{
    return analysis_math::alignedPrefix(session_.liveMoves, state_.game->moves(), int(session_.liveAnalyses.size()));
}

// Tries the finished analysis first, then the live entries, then an update on the engine. An empty
// list means a game without moves, nullopt that no review is available now. The AI's turn passes
// fromAiTurn because it has set aiThinking itself.
QCoro::Task<std::optional<std::vector<MoveAnalysis>>> GameController::ensureLiveReview(std::chrono::milliseconds budget,
                                                                                       bool fromAiTurn)
{
    const int n = int(state_.game->moves().size());
    if (n == 0)
        co_return std::vector<MoveAnalysis>{};
    if (analysesCoverGame() && int(session_.analyses.size()) == n + 1)
        co_return session_.analyses;
    if (liveReviewBusy_ || (session_.aiThinking && !fromAiTurn))
        co_return std::nullopt;
    if (alignedPrefix() == n)
        co_return session_.liveAnalyses;

    // Raised before the first wait, so that a second request returns at once and background
    // analysis does not see the engine as idle.
    liveReviewBusy_ = true;
    co_return co_await lowerAfter(&GameController::liveReviewBusy_, liveReviewUpdate(budget));
}

QCoro::Task<std::optional<std::vector<MoveAnalysis>>> GameController::liveReviewUpdate(std::chrono::milliseconds budget)
{
    // The whole update, from the undo to the last replayed move, holds the engine.
    QPointer<GameController> self(this);
    const auto lease = co_await takeEngine();
    if (!self)
        co_return std::nullopt;
    co_return co_await updateLiveReviewOnEngine(budget);
}

QCoro::Task<std::optional<std::vector<MoveAnalysis>>>
GameController::updateLiveReviewOnEngine(std::chrono::milliseconds budget)
{
    QPointer<GameController> self(this);
    std::exception_ptr failure;
    try {
        co_return co_await liveReviewPass(budget);
    } catch (...) {
        // The replay has to wait until after the handler, since co_await is not allowed inside a
        // catch block.
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    qDebug().noquote() << QStringLiteral("整局回顾失败：") + game_texts::failureText(failure);
    co_await replayGameOnEngine();
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::vector<MoveAnalysis>>> GameController::liveReviewPass(std::chrono::milliseconds budget)
{
    QPointer<GameController> self(this);
    // The undo counts further down are right only if the engine holds all the game's moves.
    if (!co_await catchEngineUp())
        co_return std::nullopt;
    if (!self)
        co_return std::nullopt;
    const std::shared_ptr<GoGame> liveGame = state_.game;
    const toolkit::Generation::Token generation = gameGeneration_.take();
    const std::vector<Move> moves = liveGame->moves();
    const int epoch = liveGame->positionEpoch();
    const int n = int(moves.size());
    const int p = alignedPrefix();
    const std::shared_ptr<GoEngine> eng = engine();
    QElapsedTimer stopwatch;
    stopwatch.start();

    std::optional<std::vector<MoveAnalysis>> list = co_await liveReviewFrom(eng, p, n);
    if (!self || !list)
        co_return std::nullopt;
    if (!co_await evaluateLiveMoves(eng, moves, p, stopwatch, budget, *list))
        co_return std::nullopt;
    markEngineHolds(liveGame, moves, epoch);
    // Entries of a game that was replaced meanwhile are not the session's.
    if (!generation.stale()) {
        session_.liveAnalyses = *list;
        // One move fewer than entries: if the budget ended after 12 entries, 11 moves are kept and
        // the next update continues from there.
        session_.liveMoves.assign(moves.begin(), moves.begin() + std::ptrdiff_t(list->size() - 1));
    }
    co_return list;
}

QCoro::Task<std::optional<std::vector<MoveAnalysis>>> GameController::liveReviewFrom(std::shared_ptr<GoEngine> eng,
                                                                                     int p, int n)
{
    QPointer<GameController> self(this);
    std::vector<MoveAnalysis> list;
    if (p > 0) {
        list.assign(session_.liveAnalyses.begin(), session_.liveAnalyses.begin() + p + 1);
        // Only the newest move is new: the engine holds the position to evaluate already.
        if (n - p != 1) {
            engineMovesAway();
            // With n = 10 and p = 7 this takes back 3 moves, matching the 8 entries copied above.
            co_await eng->undo(n - p);
            if (!self)
                co_return std::nullopt;
        }
        co_return list;
    }
    engineMovesAway();
    co_await eng->undo(n);
    if (!self)
        co_return std::nullopt;
    list.push_back(analysis_math::startEntry(co_await eng->evaluate()));
    if (!self)
        co_return std::nullopt;
    co_return list;
}

QCoro::Task<bool> GameController::evaluateLiveMoves(std::shared_ptr<GoEngine> eng, const std::vector<Move> &moves,
                                                    int p, const QElapsedTimer &stopwatch,
                                                    std::chrono::milliseconds budget, std::vector<MoveAnalysis> &list)
{
    QPointer<GameController> self(this);
    const int n = int(moves.size());
    // Must match the case in which liveReviewFrom skips the undo, or the newest move would be
    // played twice.
    const bool onlyNewest = p > 0 && n - p == 1;
    bool evaluating = true;
    for (int i = p; i < n; ++i) {
        const Move &move = moves[std::size_t(i)];
        if (!onlyNewest) {
            co_await eng->playMove(move.color, move.point);
            if (!self)
                co_return false;
        }
        // Once false it stays false, so the list has no gaps. The time is checked before an
        // evaluation, so the last one may overrun the budget.
        evaluating = evaluating && stopwatch.elapsed() < budget.count();
        // Goes on rather than stopping: the remaining moves must still be played for the engine to
        // end on the full game.
        if (!evaluating)
            continue;
        const auto eval = co_await eng->evaluate();
        if (!self)
            co_return false;
        list.push_back(analysis_math::moveEntry(list.back(), i + 1, move, eval));
    }
    co_return true;
}

QCoro::Task<> GameController::warmLiveReview()
{
    // Only a small gap is filled during the AI's turn: with 20 moves, 18 aligned ones lead to an
    // update, 15 do not.
    if (int(state_.game->moves().size()) - alignedPrefix() < 3)
        co_await ensureLiveReview(std::chrono::seconds(2), true);
}
