#pragma once
// Test-only access to the controller's background machinery and the variation clock, and a
// stand-in for the coach's move facts that follows their engine contract: analyse the position
// before the move, play the move, evaluate after it unless cancelled.

#include "controller/game_controller.h"
#include "toolkit/completer.h"

#include <QTimer>

#include <optional>
#include <vector>

struct ControllerTwoAccess {
    static void enqueue(GameController &c, int n) { c.enqueueBackground(n); }
    static void kick(GameController &c) { c.kickBackground(); }
    static bool canRun(const GameController &c) { return c.background_.canRun(); }
    static BackgroundAnalyzer &background(GameController &c) { return c.background_; }
    // One tick of the variation's autoplay clock; the real clock held off so that only these count.
    static void tick(GameController &c) { c.variation_.tick(); }
    static void holdVariationClock(GameController &c) { c.variation_.setInterval(3600 * 1000); }
    static QCoro::Task<> aiTurn(GameController &c) { return c.aiTurn(); }
    static bool leaseHeld(const GameController &c) { return c.engineLease_.isHeld(); }
    static int leaseWaiting(const GameController &c) { return c.engineLease_.waiting(); }
    // The engine taken by the test, as another activity would take it.
    static QCoro::Task<toolkit::FifoLock::Guard> takeLease(GameController &c)
    {
        co_return co_await c.engineLease_.acquire();
    }
};

// The facts stand-in: records which moves it was asked for, can hold each job at a gate (after
// its analysis, before the move is played) and can fail.
struct FakeMoveFacts {
    std::vector<int> asked;
    int completed = 0;
    bool hold = false;
    bool fail = false;
    std::optional<toolkit::Completer<bool>> gate;

    bool atGate() const { return gate.has_value(); }
    void open()
    {
        if (gate)
            std::exchange(gate, std::nullopt)->complete(true);
    }

    GameController::MoveFactsSource source()
    {
        return [this](GameController &c, const std::vector<Move> &moves, int n,
                      const std::function<bool()> &cancelled) -> QCoro::Task<std::optional<MoveFactsResult>> {
            asked.push_back(n);
            const auto engine = c.engine;
            const Move move = moves[std::size_t(n) - 1];
            auto analysis = co_await engine->analyzeDeep(2, move.color, false);
            if (hold) {
                toolkit::Completer<bool> g;
                gate = g;
                co_await g;
            }
            if (fail)
                throw GoEngineException(QStringLiteral("分析失败"));
            co_await engine->playMove(move.color, move.point);
            if (!analysis || cancelled())
                co_return std::nullopt;
            auto after = co_await engine->evaluate(true, opponent(move.color));
            ++completed;
            co_return MoveFactsResult{QStringLiteral("第 %1 手").arg(n), analysis->eval.ownership,
                                      after ? after->ownership : std::nullopt};
        };
    }
};
