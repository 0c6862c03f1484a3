// Engine requests about the present position: the judgement, the final count, the position
// analysis and suggestions of the chat's tools, and the coach's quiet analyses with their cache.
#include "controller/game_controller.h"
#include "controller/game_texts.h"

#include "controller/analysis_math.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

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

}  // namespace

// ---------------------------------------------------------------------------------------------
// The position key and the deep-analysis cache
// ---------------------------------------------------------------------------------------------

qint64 GameController::boardKey() const
{
    return analysismath::boardKey(game->board(), game->toPlay(), size);
}

std::optional<PositionAnalysis> GameController::deepAnalysis() const
{
    if (deepAnalysisCache && deepAnalysisKey == boardKey())
        return deepAnalysisCache;
    return std::nullopt;
}

bool GameController::stillAt(const RequestOrigin &origin) const
{
    return gameGeneration == origin.generation && game == origin.game && boardKey() == origin.key;
}

GameController::RequestOrigin GameController::requestOrigin() const
{
    return RequestOrigin{gameGeneration, game, boardKey()};
}

void GameController::rememberDeep(const PositionAnalysis &analysis, const RequestOrigin &origin)
{
    // A result for a position the game has left is not kept.
    if (!stillAt(origin))
        return;
    deepAnalysisCache = analysis;
    deepAnalysisKey = origin.key;
}

QCoro::Task<bool> GameController::catchEngineUp()
{
    // A board being set up is no game position: nothing to give the engine until it is committed.
    if (setupMode)
        co_return false;
    QPointer<GameController> self(this);
    if (!engineReady()) {
        const bool ready = co_await ensureEngine();
        if (!self || !ready)
            co_return false;
    }
    // The game may change while the replay waits for the engine: replay until the engine holds the
    // game as it is (a few rounds at most), else give up.
    for (int round = 0; round < 3; ++round) {
        if (setupMode || !engineReady())
            co_return false;
        const int n = int(game->moves().size());
        if (belief_.holdsGameAt(n, game->positionEpoch()))
            co_return true;
        if (belief_.holdsGamePrefix(n, game->positionEpoch())) {
            // Merely behind: send the missing moves only.
            const std::shared_ptr<GoGame> g = game;
            const std::shared_ptr<GoEngine> eng = engine;
            const std::vector<Move> moves = g->moves();
            const int epoch = g->positionEpoch();
            const int from = belief_.syncedMoves();
            engineMovesAway();
            for (int i = from; i < n; ++i) {
                co_await eng->playMove(moves[std::size_t(i)].color, moves[std::size_t(i)].point);
                if (!self)
                    co_return false;
            }
            if (eng == engine)
                markEngineHolds(g, moves, epoch);
            continue;
        }
        co_await replayGameOnEngine();
        if (!self)
            co_return false;
    }
    co_return false;
}

QCoro::Task<bool> GameController::beginForeground()
{
    // A foreground job interrupts background analysis first and holds it off while it runs.
    QPointer<GameController> self(this);
    co_await preemptBackground();
    if (!self)
        co_return false;
    background_.beginForeground();
    co_return true;
}

void GameController::endForeground()
{
    background_.endForeground();
}

// ---------------------------------------------------------------------------------------------
// Judgement and final count
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::runShownRequest(QCoro::Task<> (GameController::*job)(RequestOrigin),
                                              bool GameController::*busy, const char *failurePrefix)
{
    QPointer<GameController> self(this);
    const RequestOrigin origin = requestOrigin();
    if (!co_await beginForeground())
        co_return;
    std::exception_ptr failure;
    try {
        co_await (this->*job)(origin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        errorMessage = QString::fromUtf8(failurePrefix) + gametexts::failureText(failure);
    this->*busy = false;
    // The request's own flag is down before the background may go on.
    endForeground();
    notifyListeners();
}

QCoro::Task<> GameController::requestJudge()
{
    if (isOver() || positionBusy)
        co_return;
    positionBusy = true;
    notifyListeners();
    co_await runShownRequest(&GameController::judgeJob, &GameController::positionBusy, "判定失败：");
}

QCoro::Task<> GameController::ensureFinalScore()
{
    if (state_.resignedColor || state_.judgeResult || game->consecutivePasses() < 2)
        co_return;
    const RequestOrigin origin = requestOrigin();
    QPointer<GameController> self(this);
    if (!co_await beginForeground())
        co_return;
    std::exception_ptr failure;
    try {
        co_await finalScoreJob(origin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endForeground();
    // A failure of the final count passes on to the caller.
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------
// The chat's tools: position judgement and suggestions
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::requestAnalysis()
{
    if (positionBusy)
        co_return;
    positionBusy = true;
    state_.positionEval.reset();
    state_.suggestions.clear();
    state_.pinnedSuggestions.clear();
    state_.pinnedKey.reset();
    notifyListeners();
    co_await runShownRequest(&GameController::analysisJob, &GameController::positionBusy, "形势判断失败：");
}

QCoro::Task<> GameController::requestSuggestions()
{
    if (suggesting || isOver() || (mode != GameMode::freePlay && game->toPlay() != humanColor))
        co_return;
    suggesting = true;
    state_.suggestions.clear();
    state_.positionEval.reset();
    showTerritory = false;
    state_.pinnedSuggestions.clear();
    state_.pinnedKey.reset();
    notifyListeners();
    co_await runShownRequest(&GameController::suggestionsJob, &GameController::suggesting, "支招失败：");
}

// ---------------------------------------------------------------------------------------------
// The coach's quiet analyses: nothing on the screen changes
// ---------------------------------------------------------------------------------------------

QCoro::Task<std::optional<PositionAnalysis>> GameController::quietDeepAnalyze()
{
    if (auto cached = deepAnalysis())
        co_return cached;
    QPointer<GameController> self(this);
    std::optional<PositionAnalysis> answer;
    const RequestOrigin origin = requestOrigin();
    if (!co_await beginForeground())
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        answer = co_await quietDeepJob(origin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    endForeground();
    if (failure) {
        qDebug().noquote() << QStringLiteral("quietDeepAnalyze 失败：") + gametexts::failureText(failure);
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<BoardEval>> GameController::quietEvaluate()
{
    if (state_.positionEval && state_.positionEval->ownership)
        co_return state_.positionEval;
    QPointer<GameController> self(this);
    std::optional<BoardEval> answer;
    if (!co_await beginForeground())
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        answer = co_await quietEvaluateJob();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    endForeground();
    if (failure) {
        qDebug().noquote() << QStringLiteral("quietEvaluate 失败：") + gametexts::failureText(failure);
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<BoardEval>> GameController::evaluateHeldPosition()
{
    if (state_.positionEval && state_.positionEval->ownership)
        co_return state_.positionEval;
    QPointer<GameController> self(this);
    if (!co_await catchEngineUp() || !self)
        co_return std::nullopt;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine;
    auto eval = co_await eng->evaluate(true, game->toPlay());
    if (!self)
        co_return std::nullopt;
    sendPerf(QStringLiteral("brief"), reachedVisits(eval), stopwatch);
    co_return eval;
}

// The jobs: each runs between beginForeground and endForeground and takes the engine lease.

QCoro::Task<> GameController::judgeJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await engineLease_.acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine;
    const auto eval = co_await eng->evaluate(true, game->toPlay());
    if (!self)
        co_return;
    sendPerf(QStringLiteral("judge"), reachedVisits(eval), stopwatch);
    if (eval && stillAt(origin)) {
        state_.judgeResult = eval;
        state_.positionEval = eval;
        showTerritory = true;
    }
}

QCoro::Task<> GameController::finalScoreJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await engineLease_.acquire();
    if (!self)
        co_return;
    if (co_await catchEngineUp() && self) {
        const std::shared_ptr<GoEngine> eng = engine;
        std::optional<BoardEval> result = co_await eng->evaluate(true, game->toPlay());
        if (!self)
            co_return;
        const std::optional<double> lead = co_await eng->finalScore();
        if (!self)
            co_return;
        if (result && lead) {
            result->blackLead = analysismath::finalLead(*lead, *game);
            result->visits = 0;
        }
        if (stillAt(origin) && !state_.judgeResult)
            state_.judgeResult = result;
    }
    notifyListeners();
}

QCoro::Task<> GameController::analysisJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await engineLease_.acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    const std::shared_ptr<GoEngine> eng = engine;
    const Stone toMove = game->toPlay();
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
    state_.positionEval = eval;
    showTerritory = true;
    logEvent(QStringLiteral("点了形势判断：黑胜率 %1%，").arg(std::lround(eval->blackWinrate * 100))
             + (eval->blackLead >= 0 ? QStringLiteral("黑") : QStringLiteral("白")) + QStringLiteral("领先约 ")
             + QString::number(std::abs(eval->blackLead), 'f', 1) + QStringLiteral(" 目"));
}

QCoro::Task<> GameController::suggestionsJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await engineLease_.acquire();
    if (!self || !co_await catchEngineUp() || !self)
        co_return;
    const std::shared_ptr<GoEngine> eng = engine;
    const Stone toMove = game->toPlay();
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
    state_.suggestions = std::move(found);
    if (!state_.suggestions.empty()) {
        QStringList named;
        for (const MoveSuggestion &s : state_.suggestions)
            named.append(rankMark(s.order) + QLatin1Char(' ') + QString::fromStdString(coordLabel(s.point, size)));
        logEvent(QStringLiteral("点了 AI 支招，推荐 ") + named.join(QLatin1Char(' ')));
    }
}

QCoro::Task<std::optional<PositionAnalysis>> GameController::quietDeepJob(RequestOrigin origin)
{
    QPointer<GameController> self(this);
    auto lease = co_await engineLease_.acquire();
    if (!self)
        co_return std::nullopt;
    if (auto cached = deepAnalysis())
        co_return cached;
    if (!co_await catchEngineUp() || !self)
        co_return std::nullopt;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::shared_ptr<GoEngine> eng = engine;
    auto deep = co_await eng->analyzeDeep(3, game->toPlay());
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
    auto lease = co_await engineLease_.acquire();
    if (!self)
        co_return std::nullopt;
    co_return co_await evaluateHeldPosition();
}
