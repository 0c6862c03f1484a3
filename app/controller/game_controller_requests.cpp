// Engine requests about the present position: the judgement, the final count, the position
// analysis and suggestions of the chat's tools, and the coach's quiet analyses with their cache.
#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"

#include "controller/analysis_math.h"
#include "core/position_symmetry.h"
#include "toolkit/tasks.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

QString rankMark(int order)
{
    static const char *marks[] = {"①", "②", "③", "④", "⑤"};
    return QString::fromUtf8(marks[std::clamp(order, 0, 4)]);
}

// The visits a search reached, for the performance reports: searches end at their visit target
// or their budget, whichever comes first.
int reachedVisits(const std::optional<BoardEval> &eval)
{
    return eval ? eval->visits : 0;
}

int reachedVisits(const std::vector<MoveSuggestion> &suggestions)
{
    int sum = 0;
    for (const MoveSuggestion &s : suggestions)
        sum += s.visits;
    return sum;
}

// The engine searches one move of each symmetric set of a symmetric position, so the ownership it
// reports leans to the part of the board it searched: what is kept for the position is evened
// out over the position's own symmetries.
std::optional<BoardEval> evenedOn(const GoBoard &board, std::optional<BoardEval> eval)
{
    if (eval && eval->ownership)
        eval->ownership = symmetricOwnership(board, *eval->ownership);
    return eval;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The position key and the deep-analysis cache
// ---------------------------------------------------------------------------------------------

qint64 GameController::boardKey() const
{
    return analysis_math::boardKey(state_.game->board(), state_.game->toPlay(), size_);
}

std::optional<PositionAnalysis> GameController::deepAnalysis() const
{
    if (deepAnalysisCache_ && deepAnalysisKey_ == boardKey())
        return deepAnalysisCache_;
    return std::nullopt;
}

bool GameController::stillAt(const RequestOrigin &origin) const
{
    return !origin.generation.stale() && !origin.shown.stale() && state_.game == origin.game
           && boardKey() == origin.key;
}

GameController::RequestOrigin GameController::requestOrigin() const
{
    return RequestOrigin{gameGeneration_.take(), state_.game, boardKey(), shownRequests_.take()};
}

void GameController::rememberDeep(const PositionAnalysis &analysis, const RequestOrigin &origin)
{
    // A result for a position the game has left is not kept.
    if (!stillAt(origin))
        return;
    deepAnalysisCache_ = analysis;
    deepAnalysisCache_->eval = *evenedOn(state_.game->board(), analysis.eval);
    deepAnalysisKey_ = origin.key;
}

QCoro::Task<bool> GameController::catchEngineUp()
{
    // A board being set up is no game position: nothing to give the engine until it is committed.
    if (setup_.active)
        co_return false;
    QPointer<GameController> self(this);
    if (!engineReady()) {
        const bool ready = co_await driver_->ensure();
        if (!self || !ready)
            co_return false;
    }
    // The game may change while the replay waits for the engine: replay until the engine holds the
    // game as it is (a few rounds at most), else give up.
    for (int round = 0; round < 3; ++round) {
        if (setup_.active || !engineReady())
            co_return false;
        const int n = int(state_.game->moves().size());
        if (belief().holdsGameAt(n, state_.game->positionEpoch()))
            co_return true;
        co_await bringEngineToGame();
        if (!self)
            co_return false;
    }
    co_return false;
}

QCoro::Task<> GameController::bringEngineToGame()
{
    QPointer<GameController> self(this);
    const std::shared_ptr<GoGame> g = state_.game;
    const int n = int(g->moves().size());
    if (!belief().holdsGamePrefix(n, g->positionEpoch())) {
        co_await replayGameOnEngine();
        co_return;
    }
    // Merely behind: the missing moves only.
    const std::shared_ptr<GoEngine> eng = engine();
    const std::vector<Move> moves = g->moves();  // a copy: the game may change meanwhile
    const int epoch = g->positionEpoch();
    const int from = belief().syncedMoves();
    engineMovesAway();  // out of step until every missing move is in
    for (int i = from; i < n; ++i) {
        co_await eng->playMove(moves[std::size_t(i)].color, moves[std::size_t(i)].point);
        if (!self)
            co_return;
    }
    if (eng == engine())
        markEngineHolds(g, moves, epoch);
}

QCoro::Task<bool> GameController::inForeground(const std::function<QCoro::Task<>()> &job)
{
    // A foreground job interrupts the background first and holds it off while it runs.
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        co_return false;
    background_.beginForeground();
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    background_.endForeground();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Judgement and final count
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::runShownRequest(QCoro::Task<> (GameController::*request)(RequestOrigin),
                                              bool GameController::*busy, const char *failurePrefix)
{
    QPointer<GameController> self(this);
    const RequestOrigin origin = requestOrigin();
    positionRequestLeft_ = false;
    // The screen waits for the job's end, or for the player to leave it, whichever comes first;
    // a job that was left runs on to its end (a search stopped, a stuck engine replaced) with its
    // result and failure dropped.
    const SharedResult<bool> ended;
    shownLeft_ = ended;
    ++shownRunning_;
    auto run = [](QPointer<GameController> self, QCoro::Task<> (GameController::*request)(RequestOrigin),
                  RequestOrigin origin, QString prefix, SharedResult<bool> ended) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const std::function<QCoro::Task<>()> job = [self, request, origin] {
                return (self.data()->*request)(origin);
            };
            co_await self->inForeground(job);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self) {
            --self->shownRunning_;
            if (origin.shown.stale()) {
                // Left: the search it stopped may run again, and its failure is no news.
                if (self->engine())
                    self->engine()->resumeAnalysis();
                if (failure)
                    qDebug().noquote() << prefix + game_texts::failureText(failure);
            } else if (failure) {
                self->showError(prefix + game_texts::failureText(failure), failure);
            }
        }
        ended.complete(true);
    };
    toolkit::startDetached(run(self, request, origin, QString::fromUtf8(failurePrefix), ended), failurePrefix);
    co_await ended;
    if (!self)
        co_return;
    if (shownLeft_ && *shownLeft_ == ended)
        shownLeft_.reset();
    this->*busy = false;
    // The background, held off by this request's own flag until now, may go on.
    kickBackground();
    notifyListeners();
}

void GameController::leavePositionRequest()
{
    if (!positionBusy_ && !suggesting_)
        return;
    shownRequests_.advance();
    positionRequestLeft_ = true;
    const std::shared_ptr<GoEngine> waitedOn = engine();
    if (waitedOn)
        waitedOn->cancelAnalysis();
    if (auto left = std::exchange(shownLeft_, std::nullopt))
        left->complete(true);
    // A stopped search lets go at once; an engine that still holds the request after a moment
    // does not answer (a stuck driver) and would hold every later command behind it.
    QTimer::singleShot(2000, this, [this, waitedOn] {
        if (shownRunning_ > 0 && waitedOn && waitedOn == engine())
            driver_->replace(waitedOn);
    });
}

QCoro::Task<> GameController::requestJudge()
{
    if (isOver() || positionBusy_)
        co_return;
    positionBusy_ = true;
    notifyListeners();
    co_await runShownRequest(&GameController::judgeJob, &GameController::positionBusy_, "判定失败：");
}

QCoro::Task<> GameController::ensureFinalScore()
{
    if (state_.resignedColor || judgeResult() || state_.game->consecutivePasses() < 2)
        co_return;
    const RequestOrigin origin = requestOrigin();
    const std::function<QCoro::Task<>()> job = [this, origin] { return finalScoreJob(origin); };
    // A failure of the final count passes on to the caller.
    co_await inForeground(job);
}

// ---------------------------------------------------------------------------------------------
// The chat's tools: position judgement and suggestions
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::requestAnalysis()
{
    if (positionBusy_)
        co_return;
    positionBusy_ = true;
    state_.position.positionEval.reset();
    state_.position.suggestions.clear();
    state_.position.pinnedSuggestions.clear();
    state_.position.pinnedKey.reset();
    notifyListeners();
    co_await runShownRequest(&GameController::analysisJob, &GameController::positionBusy_, "形势判断失败：");
}

QCoro::Task<> GameController::requestSuggestions()
{
    if (suggesting_ || isOver() || (mode_ != GameMode::freePlay && state_.game->toPlay() != state_.humanColor))
        co_return;
    suggesting_ = true;
    state_.position.suggestions.clear();
    state_.position.positionEval.reset();
    showTerritory_ = false;
    state_.position.pinnedSuggestions.clear();
    state_.position.pinnedKey.reset();
    notifyListeners();
    co_await runShownRequest(&GameController::suggestionsJob, &GameController::suggesting_, "支招失败：");
}

// ---------------------------------------------------------------------------------------------
// The coach's quiet analyses: nothing on the screen changes
// ---------------------------------------------------------------------------------------------

QCoro::Task<std::optional<PositionAnalysis>> GameController::quietDeepAnalyze()
{
    if (auto cached = deepAnalysis())
        co_return cached;
    std::optional<PositionAnalysis> answer;
    const RequestOrigin origin = requestOrigin();
    const std::function<QCoro::Task<>()> job = [this, origin, &answer]() -> QCoro::Task<> {
        answer = co_await quietDeepJob(origin);
    };
    try {
        co_await inForeground(job);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("quietDeepAnalyze 失败：")
                                  + game_texts::failureText(std::current_exception());
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<BoardEval>> GameController::quietEvaluate()
{
    if (state_.position.positionEval && state_.position.positionEval->ownership)
        co_return state_.position.positionEval;
    std::optional<BoardEval> answer;
    const std::function<QCoro::Task<>()> job = [this, &answer]() -> QCoro::Task<> {
        answer = co_await quietEvaluateJob();
    };
    try {
        co_await inForeground(job);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("quietEvaluate 失败：")
                                  + game_texts::failureText(std::current_exception());
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<BoardEval>> GameController::evaluateHeldPosition()
{
    if (state_.position.positionEval && state_.position.positionEval->ownership)
        co_return state_.position.positionEval;
    QPointer<GameController> self(this);
    if (!co_await catchEngineUp() || !self)
        co_return std::nullopt;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine();
    auto eval = co_await eng->evaluate(true, state_.game->toPlay());
    if (!self)
        co_return std::nullopt;
    sendPerf(QStringLiteral("brief"), reachedVisits(eval), stopwatch);
    co_return eval;
}

// The jobs: each runs in the foreground (inForeground) and takes the engine lease.

QCoro::Task<> GameController::judgeJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine();
    const auto eval = co_await eng->evaluate(true, state_.game->toPlay());
    if (!self)
        co_return;
    sendPerf(QStringLiteral("judge"), reachedVisits(eval), stopwatch);
    if (eval && stillAt(origin)) {
        state_.position.judgement = evenedOn(state_.game->board(), eval);
        state_.position.positionEval = state_.position.judgement;
        showTerritory_ = true;
    }
}

QCoro::Task<> GameController::finalScoreJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self)
        co_return;
    const bool caughtUp = co_await catchEngineUp();
    if (!self)
        co_return;
    if (caughtUp) {
        const std::shared_ptr<GoEngine> eng = engine();
        std::optional<BoardEval> result = co_await eng->evaluate(true, state_.game->toPlay());
        if (!self)
            co_return;
        const std::optional<double> lead = co_await eng->finalScore();
        if (!self)
            co_return;
        if (result && lead) {
            result->blackLead = analysis_math::finalLead(*lead, *state_.game);
            result->visits = 0;
        }
        if (stillAt(origin) && !judgeResult())
            state_.position.judgement = result;
    }
    notifyListeners();
}

QCoro::Task<> GameController::analysisJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    const std::shared_ptr<GoEngine> eng = engine();
    const Stone toMove = state_.game->toPlay();
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::optional<BoardEval> eval;
    const auto deep = co_await eng->analyzeDeep(2, toMove);
    if (!self)
        co_return;
    if (deep) {
        eval = deep->eval;
        rememberDeep(*deep, origin);
    } else {
        eval = co_await eng->evaluate(true, toMove);
        if (!self)
            co_return;
    }
    sendPerf(QStringLiteral("analysis"), reachedVisits(eval), stopwatch);
    if (!eval || !stillAt(origin))
        co_return;
    state_.position.positionEval = evenedOn(state_.game->board(), eval);
    showTerritory_ = true;
    logEvent(QStringLiteral("点了形势判断：黑胜率 %1%，").arg(std::lround(eval->blackWinrate * 100))
             + (eval->blackLead >= 0 ? QStringLiteral("黑") : QStringLiteral("白")) + QStringLiteral("领先约 ")
             + QString::number(std::abs(eval->blackLead), 'f', 1) + QStringLiteral(" 目"));
}

QCoro::Task<> GameController::suggestionsJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    const std::shared_ptr<GoEngine> eng = engine();
    const Stone toMove = state_.game->toPlay();
    const bool local = isLocalProblem();
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::vector<MoveSuggestion> found;
    const auto deep = co_await eng->analyzeDeep(3, toMove, local);
    if (!self)
        co_return;
    if (deep) {
        found = deep->suggestions;
        rememberDeep(*deep, origin);
    } else {
        found = co_await eng->suggestMoves(3, toMove, local);
        if (!self)
            co_return;
    }
    const int reached = deep ? deep->eval.visits : reachedVisits(found);
    sendPerf(local ? QStringLiteral("suggest_deep") : QStringLiteral("suggest"), reached, stopwatch);
    if (!stillAt(origin))
        co_return;
    state_.position.suggestions = std::move(found);
    if (!state_.position.suggestions.empty()) {
        QStringList named;
        for (const MoveSuggestion &s : state_.position.suggestions)
            named.append(rankMark(s.order) + QLatin1Char(' ') + QString::fromStdString(coordLabel(s.point, size_)));
        logEvent(QStringLiteral("点了 AI 支招，推荐 ") + named.join(QLatin1Char(' ')));
    }
}

QCoro::Task<std::optional<PositionAnalysis>> GameController::quietDeepJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self)
        co_return std::nullopt;
    if (auto cached = deepAnalysis())
        co_return cached;
    if (!co_await catchEngineUp() || !self)
        co_return std::nullopt;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine();
    auto deep = co_await eng->analyzeDeep(3, state_.game->toPlay());
    if (!self)
        co_return std::nullopt;
    sendPerf(QStringLiteral("brief"), deep ? deep->eval.visits : 0, stopwatch);
    if (!deep) {
        auto eval = co_await evaluateHeldPosition();
        if (!eval)
            co_return std::nullopt;
        co_return PositionAnalysis{*eval, {}};
    }
    rememberDeep(*deep, origin);
    co_return deep;
}

QCoro::Task<std::optional<BoardEval>> GameController::quietEvaluateJob()
{
    QPointer<GameController> self(this);
    auto lease = co_await driver_->lease().acquire();
    if (!self)
        co_return std::nullopt;
    co_return co_await evaluateHeldPosition();
}
