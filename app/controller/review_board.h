#pragma once
// The review board: the board of a review with its cursor over the reviewed moves, the engine's
// candidates per position, the trial against the engine on that board, the facts learnt per move,
// and the variation player that shows a line over the board (in review and outside it). Its jobs
// on the engine run one at a time with the review's busy flag up; the engine is brought to the
// review line by undo or by replay and what it holds is kept in the engine driver's belief. What it
// needs of its owner (the engine taken, a stone's sound, the coach's log, the game's size) it asks
// through its Host.

#include "controller/controller_state.h"
#include "controller/variation_player.h"
#include "engine/go_engine.h"
#include "toolkit/fifo_lock.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EngineDriver;
struct GameControllerTestSeam;

class ReviewBoard : public QObject {
    Q_OBJECT

public:
    // What the review asks of its owner.
    struct Host {
        // What the screen shows of the review changed.
        std::function<void()> changed;
        // The engine taken for a job (the background interrupted first); none when the owner went
        // away meanwhile.
        std::function<QCoro::Task<std::optional<toolkit::FifoLock::Guard>>()> takeEngine;
        // A stone was placed on the review board (never for a pass).
        std::function<void()> stonePlaced;
        // A line for the coach's log.
        std::function<void(QString text)> logEvent;
        // The game's board size and komi, and its set-up stones (the review line's when no review
        // board stands).
        std::function<int()> boardSize;
        std::function<double()> komi;
        std::function<std::vector<PlacedStone>()> gameSetup;
    };

    explicit ReviewBoard(EngineDriver &driver, QObject *parent = nullptr);
    void setHost(Host host) { host_ = std::move(host); }

    const ReviewState &state() const { return state_; }
    // A job of the review runs on the engine.
    bool busy() const { return busy_; }
    // The move whose recommended line is being loaded.
    const std::optional<int> &loadingRecommendedAt() const { return loadingRecommendedAt_; }
    const VariationPlayer &variation() const { return variation_; }

    int total() const { return int(state_.moves.size()); }
    bool canTrialUndo() const;
    std::vector<MoveNumberMark> trialMoves() const;
    std::optional<Point> trialLastMove() const;
    // The engine's candidates for the position at the cursor (empty until asked).
    std::vector<VariationCandidate> candidates() const;

    // Review begins on `game` as played, the cursor at its end; the engine holds its position when
    // `engineHoldsGame`.
    void begin(const GoGame &game, bool engineHoldsGame);
    // Review ends: its state starts afresh (a line shown is the caller's to stop).
    void end() { state_ = ReviewState{}; }
    // Both refused during the trial and while a job runs.
    void seek(int n);
    void step(int delta);

    // A job: the busy flag is up while `job` runs with the engine taken; it goes down on every way
    // out and a failure is rethrown after it. (`job` lives in the caller's frame; it checks after
    // each of its own waits that its owner still exists.)
    QCoro::Task<> runJob(const std::function<QCoro::Task<>()> &job);
    // The engine brought to the first n moves of the review line (by undo or by replay). The caller
    // holds the engine lease.
    QCoro::Task<> bringEngineTo(int n);
    // The facts of review move n, kept for the next ask.
    void cacheFacts(int n, QString facts) { state_.factsCache[n] = std::move(facts); }

    // The candidates' lines.
    QCoro::Task<> showVariation(int initialStep);
    void selectCandidate(int i);
    QCoro::Task<> showRecommendedBefore(int n);
    void showActualFrom(int n);

    // The trial on the review board against the engine.
    QCoro::Task<> startTrial();
    QCoro::Task<> trialPlay(Point point);
    QCoro::Task<> trialUndo();
    void exitTrial();

    // The variation player. A line shown outside review goes into the coach's log.
    void startVariation(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay, int initialStep);
    void stopVariation();
    // Stops the line shown without telling; answers whether one was shown.
    bool dropVariation() { return variation_.stop(); }
    void variationFirst();
    void variationPrevious();
    void variationNext();
    void variationLast();
    void variationTogglePlay();

private:
    // Tests hold the variation's clock off and tick it by hand.
    friend struct GameControllerTestSeam;

    // The review line: the reviewed moves, or during the trial the review board's own moves (to the
    // cursor, then the trial's).
    const std::vector<Move> &line() const;
    // The review board's position changed (its cursor, a trial move).
    void positionChanged();
    void showCandidate(int i, bool autoPlay, int initialStep);
    // The review line's moves `from` (from an empty board and its set-up when negative) to `to`
    // played on `eng`.
    QCoro::Task<> playLine(std::shared_ptr<GoEngine> eng, const std::vector<Move> &line,
                           const std::vector<PlacedStone> &setup, int from, int to);
    // The jobs. Each runs under runJob.
    QCoro::Task<> candidatesJob(std::shared_ptr<GoGame> board, int cursor);
    QCoro::Task<> startTrialJob();
    QCoro::Task<> trialReplyJob(std::shared_ptr<GoGame> board, Stone colour, Point point);
    QCoro::Task<> trialUndoJob(int count);

    EngineDriver &driver_;
    Host host_;
    ReviewState state_;
    VariationPlayer variation_;
    bool busy_ = false;
    std::optional<int> loadingRecommendedAt_;
};
