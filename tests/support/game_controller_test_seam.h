#pragma once
// The one way tests reach behind GameController's public surface: they read the state groups, the
// background's queue and facts and the engine's status, run private operations (the background's loop, the
// AI's turn, the variation's clock), shorten the start notices' delays and take the engine lease
// as another activity would. None of it writes the game's state: tests arrange that through the
// test engine's scripts and the controller's public operations.

#include "controller/engine_driver.h"
#include "controller/game_controller.h"
#include "controller/review_board.h"
#include "toolkit/fifo_lock.h"

#include <optional>
#include <utility>

struct GameControllerTestSeam {
    // Whether dispose() has run.
    static bool disposed(const GameController &c) { return c.disposed_; }
    // What the controller reads and reports to, in place of the account and the device telemetry.
    static void setServices(GameController &c, GameController::Services services) { c.services_ = std::move(services); }
    // The coach's facts of one move, in place of the engine's own sequence (none: no background).
    static void setMoveFactsSource(GameController &c, GameController::MoveFactsSource source)
    {
        c.moveFacts_ = std::move(source);
    }
    static bool liveReviewBusy(const GameController &c) { return c.liveReviewBusy_; }
    // The review board's move count when the review trial began.
    static int reviewTrialStart(const GameController &c) { return c.review_->state().trialStart; }
    static const QString &variationTitle(const GameController &c) { return c.review_->variation().line().title; }
    // Number of engines built so far.
    static int engineBuilds(const GameController &c) { return c.driver_->builds_; }

    // The grouped state as a whole (controller_state.h), for a test that compares a group.
    static const GameState &gameState(const GameController &c) { return c.state_; }
    static const SetupState &setupState(const GameController &c) { return c.setup_; }
    static const ReviewState &reviewState(const GameController &c) { return c.review_->state(); }
    static const EngineBelief &engineBelief(const GameController &c) { return c.driver_->belief(); }
    static const VariationPlayer &variation(const GameController &c) { return c.review_->variation(); }

    // The background analyzer's queue, facts and flags.
    static const BackgroundAnalyzer::State &background(const GameController &c) { return c.background_.state(); }
    static bool backgroundMayRun(const GameController &c) { return c.background_.canRun(); }
    // A foreground job begins or ends, as a request's does: the loop is held off meanwhile, and
    // goes on (when it may) at the end.
    static void beginForeground(GameController &c) { c.background_.beginForeground(); }
    static void endForeground(GameController &c) { c.background_.endForeground(); }
    // Asks for the facts of move n as a move does; starts the loop when it may run.
    static void enqueue(GameController &c, int n) { c.enqueueBackground(n); }
    static void kick(GameController &c) { c.kickBackground(); }

    // The variation's clock held off, so that only tick() moves a playing line on.
    static void holdVariationClock(GameController &c) { c.review_->variation_.setInterval(3600 * 1000); }
    static void tick(GameController &c) { c.review_->variation_.tick(); }

    // After how long a start somebody waits for is announced as slow, and as a first start.
    static void setStartNoticeDelays(GameController &c, std::chrono::milliseconds starting,
                                     std::chrono::milliseconds firstRun)
    {
        c.driver_->startingNoticeDelayMs_ = int(starting.count());
        c.driver_->firstRunNoticeDelayMs_ = int(firstRun.count());
    }

    static QCoro::Task<> aiTurn(GameController &c) { return c.aiTurn(); }
    // What the engine in use is doing; none without one.
    static std::optional<EngineStatus> engineStatus(const GameController &c)
    {
        const auto &engine = c.driver_->engine();
        return engine ? std::optional(engine->status()) : std::nullopt;
    }
    // A start of the engine is under way (others wait for its outcome).
    static bool startUnderWay(const GameController &c) { return c.driver_->startFuture_.has_value(); }

    static bool leaseHeld(const GameController &c) { return c.driver_->lease().isHeld(); }
    static int leaseWaiting(const GameController &c) { return c.driver_->lease().waiting(); }
    // The engine taken by the test, as another activity would take it.
    static QCoro::Task<toolkit::FifoLock::Guard> takeLease(GameController &c)
    {
        co_return co_await c.driver_->lease().acquire();
    }
};
