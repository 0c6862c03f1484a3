#pragma once
// Test-only: an in-process engine for controller tests. It holds its own game (board and move
// stack), refuses illegal and out-of-turn plays the way a real engine refuses a bad "play", and
// before every call, and again once the caller has taken in each answer, checks that it holds
// exactly the position the controller believes it holds.
// Every answer can be scripted, a reply can be held back, the engine can die or fail to start.

#include "controller/game_controller.h"
#include "core/go_game.h"
#include "engine/go_engine.h"
#include "toolkit/completer.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TestEngineHub;

class TestEngine : public GoEngine {
public:
    explicit TestEngine(TestEngineHub &hub, int serial);
    ~TestEngine() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    EngineStatus status() const override { return status_; }
    QCoro::Task<> newGame(int boardSize, double komi) override;
    QCoro::Task<> setPosition(std::vector<PlacedStone> stones) override;
    QCoro::Task<> playMove(Stone color, std::optional<Point> point) override;
    QCoro::Task<> undo(int count) override;
    QCoro::Task<EngineMove> genMove(Stone color) override;
    QCoro::Task<std::optional<BoardEval>> evaluate(bool withOwnership, std::optional<Stone> toMove) override;
    QCoro::Task<std::optional<PositionAnalysis>> analyzeDeep(int n, Stone toMove, bool thorough) override;
    QCoro::Task<std::vector<MoveSuggestion>> suggestMoves(int count, Stone toMove, bool thorough) override;
    QCoro::Task<std::optional<double>> finalScore() override;
    QCoro::Task<> setRank(HumanRank rank) override;
    RankSupport rankSupport() const override;
    QCoro::Task<bool> lowPowerMode() override { co_return false; }
    void cancelAnalysis() override { ++cancelled; }
    void resumeAnalysis() override {}

    // The process "exits": every held and later call fails as an exited process does, with its
    // last error line when it wrote one.
    void die(int code = 9, QString reason = {});
    // Lets the held reply (genMove while hub.holdGenMove) go on.
    void releaseHeld();
    bool holding() const { return held_.has_value(); }

    const GoGame &position() const { return *game_; }
    int serial() const { return serial_; }
    HumanRank rank;
    int cancelled = 0;
    bool stopped = false;

private:
    void beginCall(const QString &what);
    void throwIfDead() const;
    EngineMove firstLegalMove(Stone color) const;
    std::vector<double> stoneOwnership() const;

    TestEngineHub &hub_;
    int serial_;
    EngineStatus status_ = EngineStatus::stopped;
    std::unique_ptr<GoGame> game_;
    std::optional<int> deathCode_;
    QString deathReason_;
    std::optional<toolkit::Completer<bool>> held_;
};

// Builds the engines of one controller and holds the scripts and the log of every call.
class TestEngineHub {
public:
    GameController::EngineFactory factory();

    // The controller whose belief every call is checked against (none: no check).
    GameController *controller = nullptr;
    // Scripted answers of genMove, taken in order; when empty the first legal point is played.
    // A script entry may also kill the engine instead of answering.
    struct Answer {
        Answer(EngineMove move = {}, bool dies = false, bool fails = false) : move(move), dies(dies), fails(fails) {}
        // The process exits with `code`, its last error line `reason`.
        static Answer death(int code, QString reason)
        {
            Answer answer({}, true);
            answer.deathCode = code;
            answer.deathReason = std::move(reason);
            return answer;
        }
        // This failure is thrown instead of an answer; the engine stays as it is.
        static Answer failing(EngineFailure failure)
        {
            Answer answer;
            answer.failure = std::move(failure);
            return answer;
        }

        EngineMove move;
        bool dies = false;
        bool fails = false;  // a plain engine failure (not an exited process)
        int deathCode = 9;
        QString deathReason;
        std::optional<EngineFailure> failure;
    };
    std::deque<Answer> genMoveScript;
    // Hold each genMove reply until TestEngine::releaseHeld.
    bool holdGenMove = false;
    // Starts that fail; counted down per start. The failure.
    int failStarts = 0;
    EngineFailure startFailure = EngineFailure::message(QStringLiteral("找不到 AI 引擎"));
    // Those starts fail before their first wait, as a missing file does.
    bool failStartsAtOnce = false;
    // Hold each start until releaseStart() is called.
    bool holdStart = false;
    void releaseStart();
    // What every engine says of its ranks.
    RankSupport rankSupport = RankSupport::unknown;
    // The visits of every evaluation.
    int evaluateVisits = 600;
    // What every evaluation answers (its ownership only when asked for); none: the score of the
    // engine's position.
    std::optional<BoardEval> evaluation;
    // What the evaluation of the engine's position answers, before `evaluation` (a review's
    // win rates and leads move by move).
    std::function<std::optional<BoardEval>(const GoGame &position)> evaluationOf;
    // The answer of every final count (none: the position's area count less komi).
    std::optional<double> finalScoreAnswer;
    // Refuse a play whose colour is not the side to move.
    bool strictTurns = true;

    std::vector<std::shared_ptr<TestEngine>> engines;  // every engine built, oldest first
    TestEngine *current() const { return engines.empty() ? nullptr : engines.back().get(); }
    QStringList log;         // "play B D4", "genmove W", "newgame 19 7.5", ...
    QStringList violations;  // positions that differed from the controller's belief
    int liveEngines = 0;     // built and not yet destroyed

    // Checks the controller's belief against the engine now; a difference goes to violations.
    void checkBelief(const QString &when);
    std::shared_ptr<bool> aliveFlag() const { return alive_; }
    ~TestEngineHub() { *alive_ = false; }

private:
    friend class TestEngine;
    std::vector<toolkit::Completer<bool>> startWaiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace testsupport
