// The review's board and cursor, the engine's candidates per position, the review trial against the
// engine, and the variation player shown in and outside review.
#include "controller/review_board.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

QString displayCoord(Point p, int size)
{
    return QString::fromStdString(coordLabel(p, size));
}

// The colour comes from the move itself, not from whose turn the board thinks it is, so a record
// where one side moves twice running replays as recorded. A move without a point is a pass.
void playOn(GoGame &g, const Move &m)
{
    if (m.point)
        g.playMove(m.point->x, m.point->y, m.color);
    else
        g.pass(m.color);
}

}  // namespace

ReviewBoard::ReviewBoard(EngineDriver &driver, QObject *parent) : QObject(parent), driver_(driver)
{
    // The lambda reads host_ when the signal arrives, not now, so setHost may follow construction;
    // host_.changed must be set before the player first advances.
    connect(&variation_, &VariationPlayer::advanced, this, [this] { host_.changed(); });
}

// ---------------------------------------------------------------------------------------------
// Derived values
// ---------------------------------------------------------------------------------------------

bool ReviewBoard::canTrialUndo() const
{
    // The comparison is strict: with trialStart 40, a board of 40 moves has nothing to take back
    // and one of 41 has one move. Moves up to trialStart belong to the review.
    return state_.trialActive && state_.board && int(state_.board->moves().size()) > state_.trialStart && !busy_;
}

std::vector<MoveNumberMark> ReviewBoard::trialMoves() const
{
    std::vector<MoveNumberMark> marks;
    if (!state_.trialActive || !state_.board)
        return marks;
    const auto &moves = state_.board->moves();
    // Stops one short of the end, since trialLastMove gives the last move. With trialStart 40 and
    // 43 moves on the board, indices 40 and 41 get steps 1 and 2. A pass uses up a number but
    // yields no mark.
    for (std::size_t i = std::size_t(std::max(state_.trialStart, 0)); i + 1 < moves.size(); ++i)
        if (moves[i].point)
            marks.push_back({*moves[i].point, int(i) - state_.trialStart + 1});
    return marks;
}

std::optional<Point> ReviewBoard::trialLastMove() const
{
    // Before the first trial stone this is the last reviewed move, because the trial board still
    // carries the line up to the cursor. A pass at the end gives none.
    if (!state_.trialActive || !state_.board || state_.board->moves().empty())
        return std::nullopt;
    return state_.board->moves().back().point;
}

std::vector<VariationCandidate> ReviewBoard::candidates() const
{
    // Entries are keyed by the cursor and survive seeking, so coming back to a position finds its
    // candidates without asking the engine again.
    auto it = state_.candidates.find(state_.cursor);
    return it == state_.candidates.end() ? std::vector<VariationCandidate>{} : it->second;
}

// ---------------------------------------------------------------------------------------------
// The board and its cursor
// ---------------------------------------------------------------------------------------------

void ReviewBoard::begin(const GoGame &game, bool engineHoldsGame)
{
    const std::vector<Move> &moves = game.moves();
    // The review plays on a board of its own, rebuilt from set-up and moves, so undo and trial
    // stones here leave the game's board untouched.
    auto board = std::make_shared<GoGame>(host_.boardSize(), host_.komi());
    if (game.hasSetup()) {
        for (const PlacedStone &s : game.setup())
            board->setupStone(s.point.x, s.point.y, s.stone);
        // The set-up must be committed before the moves are replayed, with the colour of the first
        // move as the side to play; Black when there are no moves.
        board->commitSetup(moves.empty() ? Stone::black : moves.front().color);
    }
    for (const Move &m : moves)
        playOn(*board, m);
    // A fresh state drops the candidates, facts and trial of an earlier review. busy_ lies outside
    // it, so a job still running keeps the flag up.
    state_ = ReviewState{};
    state_.reviewing = true;
    state_.cursor = int(moves.size());
    state_.moves = moves;
    state_.board = std::move(board);
    positionChanged();
    // When the engine already stands at the game's end, the belief equals the cursor and the first
    // request needs no replay. Otherwise it is unknown and bringEngineTo starts from a new game.
    if (engineHoldsGame)
        driver_.belief().reviewHeld(state_.cursor);
    else
        driver_.belief().reviewUnknown();
}

void ReviewBoard::seek(int n)
{
    // Refused during review trial and while a review request uses the cursor.
    if (!state_.reviewing || state_.trialActive || busy_ || !state_.board)
        return;
    // Out-of-range targets land on the nearest end: with 210 moves, -5 becomes 0 and 500 becomes
    // 210.
    const int target = std::clamp(n, 0, total());
    // Going back undoes on the same board; going forward replays from state_.moves, where index
    // `cursor` is the next move to play.
    while (state_.cursor > target && state_.board->undo())
        --state_.cursor;
    while (state_.cursor < target) {
        playOn(*state_.board, state_.moves[std::size_t(state_.cursor)]);
        ++state_.cursor;
    }
    state_.cursor = target;
    positionChanged();
    // A line shown belongs to the position just left. This also runs when the target equals the
    // cursor, so seek closes a line even without moving.
    variation_.stop();
    host_.changed();
}

void ReviewBoard::step(int delta)
{
    if (!state_.reviewing || state_.trialActive || busy_ || !state_.board)
        return;
    // Clamped here too, so a step past either end is dropped before seek and a line being shown
    // stays up.
    const int target = std::clamp(state_.cursor + delta, 0, total());
    if (target != state_.cursor)
        seek(target);
}

const std::vector<Move> &ReviewBoard::line() const
{
    // Both lists agree up to the cursor, because the trial board begins as the review board. The
    // result is a reference into state_, so a coroutine must copy it before waiting.
    return state_.trialActive && state_.board ? state_.board->moves() : state_.moves;
}

void ReviewBoard::positionChanged()
{
    const std::vector<Move> &moves = state_.board->moves();
    // The last move's point goes with the position; it is none for an empty board and after a
    // pass.
    state_.position = PositionState::of(*state_.board, moves.empty() ? std::nullopt : moves.back().point);
}

// ---------------------------------------------------------------------------------------------
// The engine on the review line
// ---------------------------------------------------------------------------------------------

QCoro::Task<> ReviewBoard::bringEngineTo(int n)
{
    // The object may be destroyed during a wait. The guard then turns null, so it is checked after
    // the waits before a member is touched.
    QPointer<ReviewBoard> self(this);
    const bool ready = co_await driver_.ensure();
    if (!self || !ready)
        co_return;
    // Copied, because playLine reads the list by reference across its waits while the board's own
    // moves could change.
    const std::vector<Move> moves = line();
    // The review line's own set-up stones, read with the line.
    const std::vector<PlacedStone> setup = state_.board ? state_.board->setup() : host_.gameSetup();
    n = std::clamp(n, 0, int(moves.size()));
    // A negative position means that what the engine holds is unknown.
    const int p = driver_.belief().reviewPos();
    if (n == p)
        co_return;
    // Held by this frame, so the engine object outlives the waits even if the driver lets go of
    // it.
    const std::shared_ptr<GoEngine> eng = driver_.engine();
    // If a call below throws, the belief stays unknown and the next request replays from scratch
    // instead of trusting a half-played line.
    driver_.belief().allUnknown();  // out of step until the line is in
    // Held 50 and wanted 47 is an undo of 3; held 47 and wanted 50 plays three moves; an unknown
    // position replays the whole line up to n.
    if (p >= 0 && n < p)
        co_await eng->undo(p - n);
    else
        co_await playLine(eng, moves, setup, p, n);
    if (!self)
        co_return;
    driver_.belief().reviewHeld(n);
}

// `line` and `setup` are references into the caller's frame, so the caller must await this task
// while they live. It leaves the belief alone; bringEngineTo records the result once all moves are
// in.
QCoro::Task<> ReviewBoard::playLine(std::shared_ptr<GoEngine> eng, const std::vector<Move> &line,
                                    const std::vector<PlacedStone> &setup, int from, int to)
{
    QPointer<ReviewBoard> self(this);
    if (from < 0) {
        co_await eng->newGame(host_.boardSize(), host_.komi());
        if (!self)
            co_return;
        // Set-up stones go in after the new game and before the first move, the order in which the
        // review board was built.
        if (!setup.empty()) {
            co_await eng->setPosition(setup);
            if (!self)
                co_return;
        }
        from = 0;
    }
    for (int i = from; i < to; ++i) {
        // Index i is move i + 1: from 47 to 50 sends indices 47, 48 and 49, which are moves 48 to
        // 50. A pass goes as an empty point.
        co_await eng->playMove(line[std::size_t(i)].color, line[std::size_t(i)].point);
        if (!self)
            co_return;
    }
}

QCoro::Task<> ReviewBoard::runJob(const std::function<QCoro::Task<>()> &job)
{
    QPointer<ReviewBoard> self(this);
    // Raised before the first wait, so calls that arrive while the engine is still being waited
    // for are refused as well.
    busy_ = true;
    host_.changed();
    std::exception_ptr failure;
    try {
        // The lease lives inside the try block, so it is gone before the busy flag falls and the
        // host is told.
        const auto lease = co_await host_.takeEngine();
        if (!self || !lease)
            co_return;
        co_await job();
    } catch (...) {
        // Kept rather than thrown at once, so that the flag is lowered and the host told before
        // the caller sees the failure.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    busy_ = false;
    host_.changed();
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------
// Candidates and lines shown in review
// ---------------------------------------------------------------------------------------------

void ReviewBoard::showCandidate(int i, bool autoPlay, int initialStep)
{
    // A copy of the list, so `c` stays valid whatever happens to the stored candidates while the
    // line starts.
    const auto found = candidates();
    // An empty list ends here too, which showVariation relies on when the engine gave no line.
    if (i < 0 || i >= int(found.size()))
        return;
    const VariationCandidate &c = found[std::size_t(i)];
    state_.selectedCandidate = i;
    startVariation(c.pv, c.first,
                   QStringLiteral("复盘第 %1 手后 AI 的第 %2 个候选 ").arg(state_.cursor).arg(i + 1)
                       + displayCoord(c.point, host_.boardSize()) + QStringLiteral(" 的后续变化"),
                   autoPlay, initialStep);
}

QCoro::Task<> ReviewBoard::showVariation(int initialStep)
{
    if (!state_.reviewing || busy_ || state_.trialActive)
        co_return;
    // The engine is asked just when nothing is stored for the cursor's position.
    if (candidates().empty()) {
        QPointer<ReviewBoard> self(this);
        const std::shared_ptr<GoGame> board = state_.board;
        const int cursor = state_.cursor;
        // Named because runJob takes the job by reference: it has to live in this frame until the
        // wait ends.
        const std::function<QCoro::Task<>()> job = [this, board, cursor] { return candidatesJob(board, cursor); };
        std::exception_ptr failure;
        try {
            co_await runJob(job);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // An engine failure ends in the log and is not passed on, so callers find out by checking
        // whether a line is showing.
        if (failure) {
            qDebug().noquote() << QStringLiteral("看变化失败：") + game_texts::failureText(failure);
            co_return;
        }
        // The review may have ended or restarted during the wait; candidates for the old position
        // must not be shown over another.
        if (!state_.reviewing || state_.board != board || state_.cursor != cursor)
            co_return;
    }
    showCandidate(0, true, initialStep);
}

QCoro::Task<> ReviewBoard::candidatesJob(std::shared_ptr<GoGame> board, int cursor)
{
    QPointer<ReviewBoard> self(this);
    co_await bringEngineTo(cursor);
    if (!self)
        co_return;
    // bringEngineTo returns quietly when the engine could not be made ready, so its absence has to
    // be caught here.
    if (!driver_.engine())
        throw GoEngineException(QStringLiteral("引擎未启动"));
    const std::shared_ptr<GoEngine> eng = driver_.engine();
    const Stone toMove = board->toPlay();
    const auto found = co_await eng->suggestMoves(3, toMove, false);
    if (!self)
        co_return;
    std::vector<VariationCandidate> list;
    // A candidate without a line has nothing to play out and is dropped.
    for (const MoveSuggestion &s : found)
        if (!s.pv.empty())
            list.push_back({toMove, s.order, s.point, s.pv});
    if (!state_.reviewing || state_.board != board || state_.cursor != cursor)
        co_return;
    // An empty result is not stored, so the next request asks the engine again.
    if (!list.empty())
        state_.candidates[cursor] = std::move(list);
    else
        qDebug().noquote() << QStringLiteral("看变化：引擎返回 %1 个候选但都没有 PV，supportsVariation=%2")
                                  .arg(found.size())
                                  .arg(driver_.engine() ? QStringLiteral("true") : QStringLiteral("false"));
}

void ReviewBoard::selectCandidate(int i)
{
    const auto found = candidates();
    if (i < 0 || i >= int(found.size()))
        return;
    // The new line opens at the step the old one had reached, without playing on: at step 4 of one
    // candidate, the other opens at step 4.
    showCandidate(i, false, variation_.line().step);
}

QCoro::Task<> ReviewBoard::showRecommendedBefore(int n)
{
    if (!state_.reviewing || busy_ || state_.trialActive)
        co_return;
    QPointer<ReviewBoard> self(this);
    // The position before move n: for n = 37 the cursor goes to 36.
    const int b = std::clamp(n - 1, 0, total());
    // Must be read before seek, which stops the line. The step carries over if a line is already
    // shown at this position; otherwise it starts at 1.
    const int step = variation_.showing() && state_.cursor == b ? variation_.line().step : 1;
    seek(b);
    loadingRecommendedAt_ = n;
    host_.changed();
    std::exception_ptr failure;
    try {
        co_await showVariation(step);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the rethrow, so a failure does not leave the move marked as loading.
    loadingRecommendedAt_.reset();
    host_.changed();
    if (failure)
        std::rethrow_exception(failure);
    if (variation_.showing()) {
        // n may lie outside the record, for example total() + 1 after the last move; then there is
        // no played point to pass along.
        const bool exists = n >= 1 && n <= total();
        variation_.placeInGame(exists ? state_.moves[std::size_t(n) - 1].point : std::nullopt, false, n - 1);
        host_.changed();
    }
}

void ReviewBoard::showActualFrom(int n)
{
    if (!state_.reviewing || busy_ || state_.trialActive)
        return;
    const int b = std::clamp(n - 1, 0, total());
    const int step = variation_.showing() && state_.cursor == b ? variation_.line().step : 1;
    seek(b);
    std::vector<Point> points;
    // Collects played points from move n until the record ends, the player's limit is reached or a
    // pass comes, since a list of points cannot hold a pass. An n outside 1..total() collects
    // nothing.
    for (int i = n; i >= 1 && i <= total() && points.size() < VariationPlayer::maxStones; ++i) {
        const Move &m = state_.moves[std::size_t(i) - 1];
        if (!m.point)
            break;
        points.push_back(*m.point);
    }
    if (points.empty())
        return;
    // Points were found, so n lies in 1..total() and the index is valid.
    startVariation(points, state_.moves[std::size_t(n) - 1].color,
                   QStringLiteral("实战从第 %1 手起的实际进程（棋盘上标的是整局手数）").arg(n), true, step);
    variation_.placeInGame(std::nullopt, true, n - 1);
    host_.changed();
}

// ---------------------------------------------------------------------------------------------
// The review trial
// ---------------------------------------------------------------------------------------------

QCoro::Task<> ReviewBoard::startTrial()
{
    if (!state_.reviewing || busy_ || state_.trialActive)
        co_return;
    variation_.stop();
    const std::function<QCoro::Task<>()> job = [this] { return startTrialJob(); };
    co_await runJob(job);
}

QCoro::Task<> ReviewBoard::startTrialJob()
{
    QPointer<ReviewBoard> self(this);
    // Done while trialActive is still false, so line() gives the reviewed moves. If it throws, the
    // trial does not begin.
    co_await bringEngineTo(state_.cursor);
    if (!self)
        co_return;
    state_.trialActive = true;
    state_.trialStart = state_.cursor;
}

QCoro::Task<> ReviewBoard::trialPlay(Point point)
{
    // Two passes in a row end the trial's play.
    if (!state_.trialActive || busy_ || !state_.board || state_.board->consecutivePasses() >= 2)
        co_return;
    const std::shared_ptr<GoGame> board = state_.board;
    const Stone colour = board->toPlay();
    // The board judges the move first; a refused one returns before the engine is involved.
    if (!board->playMove(point.x, point.y, colour).ok)
        co_return;
    positionChanged();
    if (host_.stonePlaced)
        host_.stonePlaced();
    // The engine leaves the main game for the trial's line.
    driver_.belief().gameUnknown();
    const std::function<QCoro::Task<>()> job = [this, board, colour, point] {
        return trialReplyJob(board, colour, point);
    };
    co_await runJob(job);
}

QCoro::Task<> ReviewBoard::trialReplyJob(std::shared_ptr<GoGame> board, Stone colour, Point point)
{
    QPointer<ReviewBoard> self(this);
    // The engine gets the line up to the move before this one (a request in between may have
    // taken it elsewhere), then the move itself.
    co_await bringEngineTo(int(board->moves().size()) - 1);
    if (!self)
        co_return;
    if (!driver_.engine())
        throw GoEngineException(QStringLiteral("引擎未启动"));
    const std::shared_ptr<GoEngine> eng = driver_.engine();
    EngineBelief &belief = driver_.belief();
    // With 41 moves on the board after a first trial stone, the engine was brought to 40, and 40
    // is held here. The belief is unknown during each engine call, so a failure in between forces
    // a replay.
    const int held = belief.reviewPos();
    belief.reviewUnknown();
    co_await eng->playMove(colour, point);
    if (!self)
        co_return;
    belief.reviewHeld(held);
    belief.reviewMoved(1);
    host_.changed();
    const Stone reply = board->toPlay();
    belief.reviewUnknown();
    const EngineMove answer = co_await eng->genMove(reply);
    if (!self)
        co_return;
    // The engine has played its answer (a pass too); a resignation changes nothing.
    belief.reviewHeld(held);
    // Counted from `held`: 40 becomes 42 after an answer or a pass, but 41 after a resignation,
    // which adds no move.
    belief.reviewMoved(answer.resign ? 1 : 2);
    if (state_.board != board || !state_.trialActive) {
        belief.reviewUnknown();
    } else if (answer.point) {
        if (board->playMove(answer.point->x, answer.point->y, reply).ok) {
            positionChanged();
            if (host_.stonePlaced)
                host_.stonePlaced();
        } else {
            // The engine has played a move that the board refused, so the two lines differ and the
            // engine must be given the line afresh.
            belief.reviewUnknown();
        }
    } else if (!answer.resign) {
        board->pass(reply);
        positionChanged();
    }
}

QCoro::Task<> ReviewBoard::trialUndo()
{
    if (!canTrialUndo())
        co_return;
    const std::shared_ptr<GoGame> board = state_.board;
    int count = 0;
    if (board->undo())
        ++count;
    // Normally the engine's answer goes first and the user's move second. With trialStart 40, 42
    // moves give a count of 2, while 41, as after a resignation, give 1.
    if (int(board->moves().size()) > state_.trialStart && board->undo())
        ++count;
    // The board has already changed when the job starts; the engine follows by the same count.
    positionChanged();
    const std::function<QCoro::Task<>()> job = [this, count] { return trialUndoJob(count); };
    co_await runJob(job);
}

QCoro::Task<> ReviewBoard::trialUndoJob(int count)
{
    QPointer<ReviewBoard> self(this);
    EngineBelief &belief = driver_.belief();
    const int held = belief.reviewPos();
    if (held < count || !driver_.engine()) {
        // The engine was not on the trial's line: it is given the line again at the next step.
        belief.reviewUnknown();
        co_return;
    }
    const std::shared_ptr<GoEngine> eng = driver_.engine();
    belief.reviewUnknown();
    co_await eng->undo(count);
    if (!self)
        co_return;
    // Restored after the engine's undo succeeded: held 42 and count 2 give 40.
    belief.reviewHeld(held);
    belief.reviewMoved(-count);
}

void ReviewBoard::exitTrial()
{
    // Refused while the engine answers a trial move.
    if (!state_.trialActive || busy_)
        return;
    // Takes the trial's moves off until the board is back at the cursor, which does not move
    // during a trial.
    if (state_.board)
        while (int(state_.board->moves().size()) > state_.cursor && state_.board->canUndo() && state_.board->undo()) {}
    state_.trialActive = false;
    if (state_.board)
        positionChanged();
    // The engine may still hold trial stones, so the next request replays the review line.
    driver_.belief().reviewUnknown();
    host_.changed();
}

// ---------------------------------------------------------------------------------------------
// The variation player
// ---------------------------------------------------------------------------------------------

void ReviewBoard::startVariation(std::vector<Point> points, Stone firstColor, QString title, bool autoPlay,
                                 int initialStep)
{
    if (points.empty()) {
        stopVariation();
        return;
    }
    // Logged before the start below, which moves the title away.
    if (!state_.reviewing)
        host_.logEvent(QStringLiteral("在棋盘上看了") + (title.isEmpty() ? QStringLiteral("一条 AI 变化") : title));
    variation_.start(std::move(points), firstColor, std::move(title), autoPlay, initialStep);
    host_.changed();
}

void ReviewBoard::stopVariation()
{
    // The host is told just when a line was in fact stopped, sparing a needless redraw.
    if (variation_.stop())
        host_.changed();
}

void ReviewBoard::variationFirst()
{
    // This and the controls below pass the request to the player and tell the host if it answers
    // true.
    if (variation_.first())
        host_.changed();
}

void ReviewBoard::variationPrevious()
{
    if (variation_.previous())
        host_.changed();
}

void ReviewBoard::variationNext()
{
    if (variation_.next())
        host_.changed();
}

void ReviewBoard::variationLast()
{
    if (variation_.last())
        host_.changed();
}

void ReviewBoard::variationTogglePlay()
{
    if (variation_.togglePlay())
        host_.changed();
}
