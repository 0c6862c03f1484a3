// Review mode as the screen sees it: entering and leaving it (with the game's analysis first and the
// engine back on the game after), and the review board's state and operations forwarded.
#include "controller/game_controller.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"
#include "controller/review_board.h"

#include <QPointer>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// The state, as the views read it
// ---------------------------------------------------------------------------------------------

const PositionState &GameController::shownPosition() const
{
    // The reference points into whichever state is current at the call. A caller that keeps it
    // while review begins or ends goes on reading the other position, so fetch it afresh for each
    // paint.
    return review_->state().reviewing ? review_->state().position : state_.position;
}

bool GameController::reviewing() const
{
    return review_->state().reviewing;
}

int GameController::reviewCursor() const
{
    return review_->state().cursor;
}

bool GameController::reviewBusy() const
{
    return review_->busy();
}

const std::vector<Move> &GameController::reviewMoves() const
{
    return review_->state().moves;
}

// The caller shares ownership of the board, so it stays valid in a view even if the review ends
// meanwhile; the const keeps views from playing on it.
std::shared_ptr<const GoGame> GameController::reviewGame() const
{
    return review_->state().board;
}

bool GameController::reviewTrialActive() const
{
    return review_->state().trialActive;
}

int GameController::selectedCandidate() const
{
    return review_->state().selectedCandidate;
}

const std::optional<int> &GameController::loadingRecommendedAt() const
{
    return review_->loadingRecommendedAt();
}

const std::vector<Point> &GameController::variationMoves() const
{
    return review_->variation().line().moves;
}

Stone GameController::variationFirstColor() const
{
    return review_->variation().line().firstColor;
}

int GameController::variationStep() const
{
    return review_->variation().line().step;
}

const std::optional<Point> &GameController::variationReplacedPoint() const
{
    return review_->variation().line().replacedPoint;
}

bool GameController::variationIsActual() const
{
    return review_->variation().line().isActual;
}

int GameController::variationOffset() const
{
    return review_->variation().line().offset;
}

int GameController::reviewTotal() const
{
    return review_->total();
}

// A loaded record reports the result written in its file, reworded where prettyResult() can, and
// none if the file has none. A game played here has a result only once it is over.
std::optional<QString> GameController::reviewResultText() const
{
    if (state_.isRecord)
        return game_texts::prettyResult(state_.recordResult);
    if (isOver())
        return resultText();
    return std::nullopt;
}

bool GameController::canReviewTrialUndo() const
{
    return review_->canTrialUndo();
}

std::vector<MoveNumberMark> GameController::reviewTrialMoves() const
{
    return review_->trialMoves();
}

std::optional<Point> GameController::reviewTrialLastMove() const
{
    return review_->trialLastMove();
}

std::vector<VariationCandidate> GameController::variationCandidates() const
{
    return review_->candidates();
}

bool GameController::showingVariation() const
{
    return review_->variation().showing();
}

bool GameController::variationPlaying() const
{
    return review_->variation().playing();
}

std::vector<NumberedStone> GameController::variationStones() const
{
    return review_->variation().stones();
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving review
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::enterReview()
{
    // A game without moves has nothing to step through, and a second call during review must not
    // begin it again.
    if (state_.game->moves().empty() || review_->state().reviewing)
        co_return;
    // The controller can be destroyed during the wait below; the QPointer then turns null, which
    // is the only thing that may be tested before a member is touched.
    QPointer<GameController> self(this);
    // With the analyses already there, nothing is awaited and review begins within this call.
    if (!analysesCoverGame()) {
        co_await analyzeGame();
        // All is asked again after the wait: the analysis may have ended without covering the
        // game, or another call may have entered review first. The test of self comes first
        // because the others read members.
        if (!self || !analysesCoverGame() || review_->state().reviewing)
            co_return;
    }
    // The second argument tells the board whether the engine already stands on this game's
    // position. It is true only for a ready engine whose believed position matches the game.
    review_->begin(*state_.game, engineReady() && belief().holdsGame(*state_.game));
    state_.position.suggestions.clear();
    notifyListeners();
}

QCoro::Task<> GameController::exitReview()
{
    // Refused while a review request runs: it still uses the review board.
    if (!review_->state().reviewing || review_->busy())
        co_return;
    QPointer<GameController> self(this);
    review_->dropVariation();
    // The cursor is read while the review is still open, so this line has to stay ahead of end().
    logEvent(QStringLiteral("退出复盘（最后停在第 %1 手）").arg(review_->state().cursor));
    review_->end();
    // The zero timer runs this from the event loop, after the present call has returned or reached
    // a wait. With this as its context, the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] { kickBackground(); });
    // A record opened for review alone is left for a new game.
    if (state_.reviewOnly) {
        co_await newGame();
        if (!self)
            co_return;
        // In study mode the player goes back to an empty set-up board, ready for the next problem.
        if (studyMode_)
            enterSetup();
        co_return;
    }
    // The views leave review at once and do not wait for the engine work below.
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady()) {
        // Review may have left the engine on another position, so it is brought back to the game
        // before the AI is asked for a move.
        co_await resyncEngine();
        if (!self)
            co_return;
        belief().reviewUnknown();
        if (aiDue())
            co_await aiTurn();
    }
}

// Hands the review board its way back to the controller as callbacks. They capture this unguarded,
// so the board must not call them once the controller is gone.
void GameController::connectReviewBoard()
{
    ReviewBoard::Host host;
    host.changed = [this] { notifyListeners(); };
    host.takeEngine = [this] { return takeEngine(); };
    // The hook is looked up at each call, so one that is set or replaced later is used without
    // connecting again.
    host.stonePlaced = [this] {
        if (hooks_.onStonePlaced)
            hooks_.onStonePlaced();
    };
    host.logEvent = [this](QString text) { logEvent(std::move(text)); };
    host.boardSize = [this] { return size_; };
    host.komi = [this] { return komi_; };
    // Size, komi and set-up are read when asked for, not copied here, so a new game is seen by the
    // same connection.
    host.gameSetup = [this] { return state_.game->setup(); };
    review_->setHost(std::move(host));
}

// ---------------------------------------------------------------------------------------------
// The review board's operations
// ---------------------------------------------------------------------------------------------

void GameController::reviewSeek(int n)
{
    review_->seek(n);
}

void GameController::reviewStep(int delta)
{
    review_->step(delta);
}

// Not a coroutine itself: the board's own task is passed on, and the caller awaits it directly.
QCoro::Task<> GameController::reviewShowVariation(int initialStep)
{
    return review_->showVariation(initialStep);
}

void GameController::selectVariationCandidate(int i)
{
    review_->selectCandidate(i);
}

QCoro::Task<> GameController::reviewShowRecommendedBefore(int n)
{
    return review_->showRecommendedBefore(n);
}

void GameController::reviewShowActualFrom(int n)
{
    review_->showActualFrom(n);
}

QCoro::Task<> GameController::reviewStartTrial()
{
    return review_->startTrial();
}

QCoro::Task<> GameController::reviewTrialPlay(Point point)
{
    return review_->trialPlay(point);
}

QCoro::Task<> GameController::reviewTrialUndo()
{
    return review_->trialUndo();
}

// The board leaves a trial without waiting. The coroutine only gives this the same awaitable form
// as the other trial operations, and since a QCoro task starts at once, the trial has ended when
// the call returns.
QCoro::Task<> GameController::reviewExitTrial()
{
    review_->exitTrial();
    co_return;
}

void GameController::startVariation(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay,
                                    int initialStep)
{
    review_->startVariation(std::move(points), firstColor, std::move(title), autoPlay, initialStep);
}

void GameController::stopVariation()
{
    review_->stopVariation();
}

void GameController::variationFirst()
{
    review_->variationFirst();
}

void GameController::variationPrev()
{
    review_->variationPrevious();
}

void GameController::variationNext()
{
    review_->variationNext();
}

void GameController::variationLast()
{
    review_->variationLast();
}

void GameController::variationTogglePlay()
{
    review_->variationTogglePlay();
}
