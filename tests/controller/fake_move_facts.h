#pragma once
// A stand-in for the coach's move facts that follows their engine contract: analyse the position
// before the move, play the move, evaluate after it unless cancelled. It records which moves it
// was asked for, can hold each job at a gate (after its analysis, before the move is played) and
// can fail.

#include "controller/game_controller.h"
#include "test_engine.h"
#include "toolkit/completer.h"

#include <optional>
#include <vector>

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

    // The source for GameControllerTestSeam::setMoveFactsSource; it works on the hub's current engine.
    GameController::MoveFactsSource source(testsupport::TestEngineHub &hub)
    {
        return [this, &hub](const std::vector<Move> &moves, int n,
                            const std::function<bool()> &cancelled) -> QCoro::Task<std::optional<MoveFactsResult>> {
            asked.push_back(n);
            const std::shared_ptr<testsupport::TestEngine> engine = hub.engines.back();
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
