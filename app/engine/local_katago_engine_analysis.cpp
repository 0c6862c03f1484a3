// Evaluations, timed searches and the final count, all on the analysis process.
#include "engine/local_katago_engine.h"

#include "engine/katago_process.h"

#include <algorithm>

namespace {

// The turns and mirrorings that can map a square board onto itself.
constexpr int boardSymmetries = 8;

QCoro::Task<> setMaxVisits(KataGoProcess *process, int visits)
{
    // A failed visit limit only changes how long the engine searches.
    try {
        co_await process->send(QStringLiteral("kata-set-param maxVisits %1").arg(visits), KataGoProcess::Wait::quick);
    } catch (const GoEngineException &) {}
}

}  // namespace

QCoro::Task<std::optional<QString>> LocalKataGoEngine::timedSearch(int maxVisits, QString command, int budgetMs)
{
    co_await setMaxVisits(analysis_, maxVisits);
    std::optional<QString> line = co_await analysis_->runAnalyze(command, budgetMs, maxVisits);
    // A search its process's end cut short is no answer: its last report is a shallow one.
    throwIfFailed();
    co_await setMaxVisits(analysis_, restingVisits);
    co_return line;
}

QCoro::Task<std::optional<QString>> LocalKataGoEngine::deepSearch(QString command, bool thorough)
{
    const auto budget = thorough ? timings_.deepBudgetThorough : timings_.deepBudget;
    return timedSearch(thorough ? deepVisitsThorough : deepVisits, std::move(command), int(budget.count()));
}

void LocalKataGoEngine::throwIfFailed() const
{
    // An engine with a failed process says so on every call, so the caller knows to start it
    // again.
    for (const KataGoProcess *process : {play_, analysis_}) {
        if (const auto &failure = process->failure())
            throw GoEngineException(*failure);
    }
}

QCoro::Task<std::optional<BoardEval>> LocalKataGoEngine::evaluate(bool withOwnership, std::optional<Stone> toMove)
{
    throwIfFailed();
    if (analysis_->status() != EngineStatus::ready)
        co_return std::nullopt;
    if (!withOwnership) {
        const QString reply = co_await analysis_->send(QStringLiteral("kata-raw-nn 0"));
        co_return parseRawNnEval(reply, boardSize_);
    }
    const QString command = QStringLiteral("kata-analyze ") + colorWord(toMove.value_or(sideToMove()))
                            + QStringLiteral(" interval 20 ownership true");
    const auto line = co_await timedSearch(evaluateVisits, command, int(timings_.evaluateBudget.count()));
    if (!line)
        co_return std::nullopt;
    co_return parseAnalysisLine(*line, boardSize_);
}

QCoro::Task<std::optional<PositionAnalysis>> LocalKataGoEngine::analyzeDeep(int n, Stone toMove, bool thorough)
{
    throwIfFailed();
    if (analysis_->status() != EngineStatus::ready)
        co_return std::nullopt;
    // KataGo counts the symmetric copies it lists against maxmoves, so room is asked for every
    // turn of each idea: then n + 2 distinct moves fit however symmetric the position is.
    const QString command = QStringLiteral("kata-analyze %1 interval 20 maxmoves %2 ownership true "
                                           "movesOwnership true rootInfo true")
                                .arg(colorWord(toMove))
                                .arg((n + 2) * boardSymmetries);
    const auto line = co_await deepSearch(command, thorough);
    if (!line)
        co_return std::nullopt;
    auto eval = parseAnalysisLine(*line, boardSize_);
    if (!eval)
        co_return std::nullopt;
    std::vector<MoveSuggestion> suggestions = parseSuggestions(*line, boardSize_);
    suggestions.resize(std::min<std::size_t>(suggestions.size(), std::max(n, 0)));
    co_return PositionAnalysis{std::move(*eval), std::move(suggestions)};
}

QCoro::Task<std::vector<MoveSuggestion>> LocalKataGoEngine::suggestMoves(int count, Stone toMove, bool thorough)
{
    throwIfFailed();
    if (analysis_->status() != EngineStatus::ready)
        co_return {};
    const auto line =
        co_await deepSearch(QStringLiteral("kata-analyze ") + colorWord(toMove) + QStringLiteral(" interval 20"),
                            thorough);
    if (!line)
        co_return {};
    std::vector<MoveSuggestion> suggestions = parseSuggestions(*line, boardSize_);
    suggestions.resize(std::min<std::size_t>(suggestions.size(), std::max(count, 0)));
    co_return suggestions;
}

QCoro::Task<std::optional<double>> LocalKataGoEngine::finalScore()
{
    throwIfFailed();
    try {
        const QString reply = co_await analysis_->send(QStringLiteral("final_score"));
        co_return parseFinalScore(reply);
    } catch (const GoEngineException &) {
        co_return std::nullopt;
    }
}
