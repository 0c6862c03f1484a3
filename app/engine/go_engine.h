#pragma once
// The engine as the game controller sees it: an interface over the engine's processes.

#include "engine/engine_types.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// What the game controller sees of the Go engine.
class GoEngine {
public:
    virtual ~GoEngine() = default;

    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual EngineStatus status() const = 0;
    virtual QCoro::Task<> newGame(int boardSize, double komi) = 0;
    virtual QCoro::Task<> setPosition(std::vector<PlacedStone> stones) = 0;
    virtual QCoro::Task<> playMove(Stone color, std::optional<Point> point) = 0;
    virtual QCoro::Task<> undo(int count) = 0;
    virtual QCoro::Task<EngineMove> genMove(Stone color) = 0;
    // The search with ownership is made for `toMove`; without it, for the side the engine
    // holds to move.
    virtual QCoro::Task<std::optional<BoardEval>> evaluate(bool withOwnership = false,
                                                           std::optional<Stone> toMove = std::nullopt) = 0;
    virtual QCoro::Task<std::optional<PositionAnalysis>> analyzeDeep(int n, Stone toMove, bool thorough = false) = 0;
    virtual QCoro::Task<std::vector<MoveSuggestion>> suggestMoves(int count, Stone toMove, bool thorough = false) = 0;
    virtual QCoro::Task<std::optional<double>> finalScore() = 0;
    virtual QCoro::Task<> setRank(HumanRank rank) = 0;
    // What the running engine said of its ranks: at start, and on refusing one.
    virtual RankSupport rankSupport() const = 0;
    virtual QCoro::Task<bool> lowPowerMode() = 0;
    virtual void cancelAnalysis() = 0;
    virtual void resumeAnalysis() = 0;
};
