// Review mode: the review board and its cursor, the engine's candidates per position, the review
// trial against the engine, and the variation player shown in and outside review.
#include "controller/game_controller.h"

#include "controller/game_texts.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

QString displayCoord(Point p, int size)
{
    return QString::fromStdString(coordLabel(p, size));
}

void playOn(GoGame &g, const Move &m)
{
    if (m.point)
        g.playMove(m.point->x, m.point->y, m.color);
    else
        g.pass(m.color);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Derived values
// ---------------------------------------------------------------------------------------------

int GameController::reviewTotal() const
{
    return int(review_.moves.size());
}

std::optional<QString> GameController::reviewResultText() const
{
    if (state_.isRecord)
        return gametexts::prettyResult(state_.recordResult);
    if (isOver())
        return resultText();
    return std::nullopt;
}

bool GameController::canReviewTrialUndo() const
{
    return review_.trialActive && review_.board && int(review_.board->moves().size()) > review_.trialStart
           && !reviewBusy_;
}

std::vector<MoveNumberMark> GameController::reviewTrialMoves() const
{
    std::vector<MoveNumberMark> marks;
    if (!review_.trialActive || !review_.board)
        return marks;
    const auto &moves = review_.board->moves();
    for (std::size_t i = std::size_t(std::max(review_.trialStart, 0)); i + 1 < moves.size(); ++i)
        if (moves[i].point)
            marks.push_back({*moves[i].point, int(i) - review_.trialStart + 1});
    return marks;
}

std::optional<Point> GameController::reviewTrialLastMove() const
{
    if (!review_.trialActive || !review_.board || review_.board->moves().empty())
        return std::nullopt;
    return review_.board->moves().back().point;
}

std::vector<VariationCandidate> GameController::variationCandidates() const
{
    auto it = review_.candidates.find(review_.cursor);
    return it == review_.candidates.end() ? std::vector<VariationCandidate>{} : it->second;
}

bool GameController::showingVariation() const
{
    return variation_.showing();
}

bool GameController::variationPlaying() const
{
    return variation_.playing();
}

std::vector<NumberedStone> GameController::variationStones() const
{
    return variation_.stones();
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving review, the cursor
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::enterReview()
{
    if (state_.game->moves().empty() || review_.reviewing)
        co_return;
    QPointer<GameController> self(this);
    if (!analysesCoverGame()) {
        co_await analyzeGame();
        if (!self || !analysesCoverGame() || review_.reviewing)
            co_return;
    }
    const std::vector<Move> &moves = state_.game->moves();
    auto board = std::make_shared<GoGame>(size_, komi_);
    if (state_.game->hasSetup()) {
        for (const PlacedStone &s : state_.game->setup())
            board->setupStone(s.point.x, s.point.y, s.stone);
        board->commitSetup(moves.empty() ? Stone::black : moves.front().color);
    }
    for (const Move &m : moves)
        playOn(*board, m);
    review_ = ReviewState{};
    review_.reviewing = true;
    review_.cursor = int(moves.size());
    review_.moves = moves;
    review_.board = std::move(board);
    reviewPositionChanged();
    const bool engineHoldsGame = engineReady() && belief_.holdsGame(*state_.game);
    if (engineHoldsGame)
        belief_.reviewHeld(review_.cursor);
    else
        belief_.reviewUnknown();
    state_.position.suggestions.clear();
    notifyListeners();
}

QCoro::Task<> GameController::exitReview()
{
    // Refused while a review request runs: it still uses the review board.
    if (!review_.reviewing || reviewBusy_)
        co_return;
    QPointer<GameController> self(this);
    variation_.stop();
    logEvent(QStringLiteral("退出复盘（最后停在第 %1 手）").arg(review_.cursor));
    review_ = ReviewState{};
    QTimer::singleShot(0, this, [this] { kickBackground(); });
    // A record opened for review alone is left for a new game.
    if (state_.reviewOnly) {
        co_await newGame();
        if (!self)
            co_return;
        if (studyMode_)
            enterSetup();
        co_return;
    }
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
        belief_.reviewUnknown();
        if (aiDue())
            co_await aiTurn();
    }
}

void GameController::reviewSeek(int n)
{
    // Refused during review trial and while a review request uses the cursor.
    if (!review_.reviewing || review_.trialActive || reviewBusy_ || !review_.board)
        return;
    const int target = std::clamp(n, 0, reviewTotal());
    while (review_.cursor > target && review_.board->undo())
        --review_.cursor;
    while (review_.cursor < target) {
        playOn(*review_.board, review_.moves[std::size_t(review_.cursor)]);
        ++review_.cursor;
    }
    review_.cursor = target;
    reviewPositionChanged();
    variation_.stop();
    notifyListeners();
}

void GameController::reviewStep(int delta)
{
    if (!review_.reviewing || review_.trialActive || reviewBusy_ || !review_.board)
        return;
    const int target = std::clamp(review_.cursor + delta, 0, reviewTotal());
    if (target != review_.cursor)
        reviewSeek(target);
}

// ---------------------------------------------------------------------------------------------
// The engine on the review line
// ---------------------------------------------------------------------------------------------

const std::vector<Move> &GameController::reviewLine() const
{
    // During review trial the line is the review board itself: moves to the cursor, then the
    // trial's moves.
    return review_.trialActive && review_.board ? review_.board->moves() : review_.moves;
}

void GameController::reviewPositionChanged()
{
    const std::vector<Move> &moves = review_.board->moves();
    review_.position = PositionState::of(*review_.board, moves.empty() ? std::nullopt : moves.back().point);
}

QCoro::Task<> GameController::bringEngineToReviewMove(int n)
{
    QPointer<GameController> self(this);
    if (!engineReady()) {
        const bool ready = co_await ensureEngine();
        if (!self || !ready)
            co_return;
    }
    const std::vector<Move> line = reviewLine();
    // The review line's own set-up stones, read with the line.
    const std::vector<PlacedStone> setup = review_.board ? review_.board->setup() : state_.game->setup();
    n = std::clamp(n, 0, int(line.size()));
    const int p = belief_.reviewPos();
    if (n == p)
        co_return;
    const std::shared_ptr<GoEngine> eng = engine_;
    engineMovesAway();
    if (p >= 0 && n < p) {
        co_await eng->undo(p - n);
    } else {
        int from = p;
        if (p < 0) {
            co_await eng->newGame(size_, komi_);
            if (!self)
                co_return;
            if (!setup.empty()) {
                co_await eng->setPosition(setup);
                if (!self)
                    co_return;
            }
            from = 0;
        }
        for (int i = from; i < n; ++i) {
            co_await eng->playMove(line[std::size_t(i)].color, line[std::size_t(i)].point);
            if (!self)
                co_return;
        }
    }
    if (!self)
        co_return;
    belief_.reviewHeld(n);
}

// ---------------------------------------------------------------------------------------------
// Candidates and lines shown in review
// ---------------------------------------------------------------------------------------------

void GameController::showCandidate(int i, bool autoPlay, int initialStep)
{
    const auto candidates = variationCandidates();
    if (i < 0 || i >= int(candidates.size()))
        return;
    const VariationCandidate &c = candidates[std::size_t(i)];
    review_.selectedCandidate = i;
    startVariation(c.pv, c.first,
                   QStringLiteral("复盘第 %1 手后 AI 的第 %2 个候选 ").arg(review_.cursor).arg(i + 1)
                       + displayCoord(c.point, size_) + QStringLiteral(" 的后续变化"),
                   autoPlay, initialStep);
}

QCoro::Task<> GameController::reviewShowVariation(int initialStep)
{
    if (!review_.reviewing || reviewBusy_ || review_.trialActive)
        co_return;
    if (variationCandidates().empty()) {
        QPointer<GameController> self(this);
        const std::shared_ptr<GoGame> board = review_.board;
        const int cursor = review_.cursor;
        const std::function<QCoro::Task<>()> job = [this, board, cursor] { return candidatesJob(board, cursor); };
        std::exception_ptr failure;
        try {
            co_await runReviewJob(job);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            qDebug().noquote() << QStringLiteral("看变化失败：") + gametexts::failureText(failure);
            co_return;
        }
        if (!review_.reviewing || review_.board != board || review_.cursor != cursor)
            co_return;
    }
    showCandidate(0, true, initialStep);
}

QCoro::Task<> GameController::candidatesJob(std::shared_ptr<GoGame> board, int cursor)
{
    QPointer<GameController> self(this);
    co_await bringEngineToReviewMove(cursor);
    if (!self)
        co_return;
    if (!engine_)
        throw GoEngineException(QStringLiteral("引擎未启动"));
    const std::shared_ptr<GoEngine> eng = engine_;
    const Stone toMove = board->toPlay();
    const auto found = co_await eng->suggestMoves(3, toMove, false);
    if (!self)
        co_return;
    std::vector<VariationCandidate> candidates;
    for (const MoveSuggestion &s : found)
        if (!s.pv.empty())
            candidates.push_back({toMove, s.order, s.point, s.pv});
    if (!review_.reviewing || review_.board != board || review_.cursor != cursor)
        co_return;
    if (!candidates.empty())
        review_.candidates[cursor] = std::move(candidates);
    else
        qDebug().noquote() << QStringLiteral("看变化：引擎返回 %1 个候选但都没有 PV，supportsVariation=%2")
                                  .arg(found.size())
                                  .arg(engine_ ? QStringLiteral("true") : QStringLiteral("false"));
}

void GameController::selectVariationCandidate(int i)
{
    const auto candidates = variationCandidates();
    if (i < 0 || i >= int(candidates.size()))
        return;
    showCandidate(i, false, variation_.line().step);
}

QCoro::Task<> GameController::reviewShowRecommendedBefore(int n)
{
    if (!review_.reviewing || reviewBusy_ || review_.trialActive)
        co_return;
    QPointer<GameController> self(this);
    const int b = std::clamp(n - 1, 0, reviewTotal());
    const int step = showingVariation() && review_.cursor == b ? variation_.line().step : 1;
    reviewSeek(b);
    loadingRecommendedAt_ = n;
    notifyListeners();
    std::exception_ptr failure;
    try {
        co_await reviewShowVariation(step);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loadingRecommendedAt_.reset();
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
    if (showingVariation()) {
        const bool exists = n >= 1 && n <= reviewTotal();
        variation_.placeInGame(exists ? review_.moves[std::size_t(n) - 1].point : std::nullopt, false, n - 1);
        notifyListeners();
    }
}

void GameController::reviewShowActualFrom(int n)
{
    if (!review_.reviewing || reviewBusy_ || review_.trialActive)
        return;
    const int b = std::clamp(n - 1, 0, reviewTotal());
    const int step = showingVariation() && review_.cursor == b ? variation_.line().step : 1;
    reviewSeek(b);
    std::vector<Point> points;
    for (int i = n; i >= 1 && i <= reviewTotal() && points.size() < VariationPlayer::maxStones; ++i) {
        const Move &m = review_.moves[std::size_t(i) - 1];
        if (!m.point)
            break;
        points.push_back(*m.point);
    }
    if (points.empty())
        return;
    startVariation(points, review_.moves[std::size_t(n) - 1].color,
                   QStringLiteral("实战从第 %1 手起的实际进程（棋盘上标的是整局手数）").arg(n), true, step);
    variation_.placeInGame(std::nullopt, true, n - 1);
    notifyListeners();
}

// ---------------------------------------------------------------------------------------------
// Review jobs and the review trial
// ---------------------------------------------------------------------------------------------

QCoro::Task<> GameController::runReviewJob(const std::function<QCoro::Task<>()> &job)
{
    QPointer<GameController> self(this);
    reviewBusy_ = true;
    notifyListeners();
    std::exception_ptr failure;
    try {
        const auto lease = co_await takeEngine();
        if (!self)
            co_return;
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    reviewBusy_ = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> GameController::reviewStartTrial()
{
    if (!review_.reviewing || reviewBusy_ || review_.trialActive)
        co_return;
    variation_.stop();
    const std::function<QCoro::Task<>()> job = [this] { return startTrialJob(); };
    co_await runReviewJob(job);
}

QCoro::Task<> GameController::startTrialJob()
{
    QPointer<GameController> self(this);
    co_await bringEngineToReviewMove(review_.cursor);
    if (!self)
        co_return;
    review_.trialActive = true;
    review_.trialStart = review_.cursor;
}

QCoro::Task<> GameController::reviewTrialPlay(Point point)
{
    if (!review_.trialActive || reviewBusy_ || !review_.board || review_.board->consecutivePasses() >= 2)
        co_return;
    const std::shared_ptr<GoGame> board = review_.board;
    const Stone colour = board->toPlay();
    if (!board->playMove(point.x, point.y, colour).ok)
        co_return;
    reviewPositionChanged();
    if (hooks_.onStonePlaced)
        hooks_.onStonePlaced();
    // The engine leaves the main game for the trial's line.
    belief_.gameUnknown();
    const std::function<QCoro::Task<>()> job = [this, board, colour, point] {
        return trialReplyJob(board, colour, point);
    };
    co_await runReviewJob(job);
}

QCoro::Task<> GameController::trialReplyJob(std::shared_ptr<GoGame> board, Stone colour, Point point)
{
    QPointer<GameController> self(this);
    // The engine gets the line up to the move before this one (a request in between may have
    // taken it elsewhere), then the move itself.
    co_await bringEngineToReviewMove(int(board->moves().size()) - 1);
    if (!self)
        co_return;
    if (!engine_)
        throw GoEngineException(QStringLiteral("引擎未启动"));
    const std::shared_ptr<GoEngine> eng = engine_;
    const int held = belief_.reviewPos();
    belief_.reviewUnknown();
    co_await eng->playMove(colour, point);
    if (!self)
        co_return;
    belief_.reviewHeld(held);
    belief_.reviewMoved(1);
    notifyListeners();
    const Stone reply = board->toPlay();
    belief_.reviewUnknown();
    const EngineMove answer = co_await eng->genMove(reply);
    if (!self)
        co_return;
    // The engine has played its answer (a pass too); a resignation changes nothing.
    belief_.reviewHeld(held);
    belief_.reviewMoved(answer.resign ? 1 : 2);
    if (review_.board != board || !review_.trialActive) {
        belief_.reviewUnknown();
    } else if (answer.point) {
        if (board->playMove(answer.point->x, answer.point->y, reply).ok) {
            reviewPositionChanged();
            if (hooks_.onStonePlaced)
                hooks_.onStonePlaced();
        } else {
            belief_.reviewUnknown();
        }
    } else if (!answer.resign) {
        board->pass(reply);
        reviewPositionChanged();
    }
}

QCoro::Task<> GameController::reviewTrialUndo()
{
    if (!canReviewTrialUndo())
        co_return;
    const std::shared_ptr<GoGame> board = review_.board;
    int count = 0;
    if (board->undo())
        ++count;
    if (int(board->moves().size()) > review_.trialStart && board->undo())
        ++count;
    reviewPositionChanged();
    const std::function<QCoro::Task<>()> job = [this, count] { return trialUndoJob(count); };
    co_await runReviewJob(job);
}

QCoro::Task<> GameController::trialUndoJob(int count)
{
    QPointer<GameController> self(this);
    const int held = belief_.reviewPos();
    if (held < count || !engine_) {
        // The engine was not on the trial's line: it is given the line again at the next step.
        belief_.reviewUnknown();
        co_return;
    }
    const std::shared_ptr<GoEngine> eng = engine_;
    belief_.reviewUnknown();
    co_await eng->undo(count);
    if (!self)
        co_return;
    belief_.reviewHeld(held);
    belief_.reviewMoved(-count);
}

QCoro::Task<> GameController::reviewExitTrial()
{
    // Refused while the engine answers a trial move.
    if (!review_.trialActive || reviewBusy_)
        co_return;
    if (review_.board)
        while (int(review_.board->moves().size()) > review_.cursor && review_.board->canUndo()
               && review_.board->undo()) {}
    review_.trialActive = false;
    if (review_.board)
        reviewPositionChanged();
    belief_.reviewUnknown();
    notifyListeners();
}

// ---------------------------------------------------------------------------------------------
// The variation player
// ---------------------------------------------------------------------------------------------

void GameController::startVariation(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay,
                                    int initialStep)
{
    if (points.empty()) {
        stopVariation();
        return;
    }
    if (!review_.reviewing)
        logEvent(QStringLiteral("在棋盘上看了") + (title.isEmpty() ? QStringLiteral("一条 AI 变化") : title));
    variation_.start(std::move(points), firstColor, std::move(title), autoPlay, initialStep);
    notifyListeners();
}

void GameController::stopVariation()
{
    if (variation_.stop())
        notifyListeners();
}

void GameController::variationFirst()
{
    if (variation_.first())
        notifyListeners();
}

void GameController::variationPrev()
{
    if (variation_.previous())
        notifyListeners();
}

void GameController::variationNext()
{
    if (variation_.next())
        notifyListeners();
}

void GameController::variationLast()
{
    if (variation_.last())
        notifyListeners();
}

void GameController::variationTogglePlay()
{
    if (variation_.togglePlay())
        notifyListeners();
}
