// The coach's fact sheets: texts about moves, candidates, the whole game, the biggest mistake,
// what-if trials, where the user is and what is on the board. The texts come from the coach's
// builders; the engine work here leaves the engine holding the position it held before.

#include "coach/board_brief.h"
#include "coach/fact_sheets.h"
#include "coach/game_timeline.h"
#include "coach/move_facts.h"
#include "controller/analysis_math.h"
#include "controller/game_controller.h"

#include "controller/review_board.h"

#include "controller/engine_driver.h"
#include "controller/game_texts.h"

#include <QDebug>

namespace {

// An engine exception carries its own message, which is preferred; for other exceptions the text
// is what(), read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *engineError = dynamic_cast<const GoEngineException *>(&error))
        return engineError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

QCoro::Task<> GameController::resyncAfterFailure()
{
    try {
        co_await replayGameOnEngine();
    } catch (const std::exception &) {
        // The next engine request starts over from a full replay.
    }
}

// Picks the side the game-wide texts look at. For a record it is the stored review focus, which
// may be empty; against the AI it is the human's colour; in free play there is none, and
// reviewFacts and worstMoveIndex receive an empty option.
std::optional<Stone> GameController::focusColor() const
{
    if (state_.isRecord)
        return state_.reviewFocus;
    if (mode_ == GameMode::vsAI)
        return state_.humanColor;
    return std::nullopt;
}

QStringList GameController::candidateFacts(const PositionAnalysis &analysis, const GoBoard &board, int size,
                                           Stone toMove, int nextMove)
{
    return FactSheets::candidateFacts(analysis, board, size, toMove, nextMove);
}

std::optional<QString> GameController::evalFacts() const
{
    const std::optional<PositionAnalysis> deep = deepAnalysis();
    // Ownership from the deep analysis wins over that of the plain position evaluation. Because
    // the last fallback is a temporary, the whole expression yields a copy, and the reference
    // keeps that copy alive to the end of the method.
    const std::optional<std::vector<double>> &ownership =
        deep && deep->eval.ownership ? deep->eval.ownership
                                     : (state_.position.positionEval ? state_.position.positionEval->ownership
                                                                     : std::optional<std::vector<double>>());
    if (!ownership)
        return std::nullopt;
    return FactSheets::evalFacts(*ownership, state_.game->board(), size_, deep, state_.game->toPlay(),
                                 int(state_.game->moves().size()) + 1);
}

QStringList GameController::suggestionFacts() const
{
    const std::optional<PositionAnalysis> deep = deepAnalysis();
    if (!deep)
        return {};
    // The number passed is that of the move about to be played: with 10 moves on the board, the
    // candidates are for move 11.
    return candidateFacts(*deep, state_.game->board(), size_, state_.game->toPlay(),
                          int(state_.game->moves().size()) + 1);
}

// Looks facts up by a key made from the move sequence, not by the number alone. After an undo and
// a different move, the same n therefore gives another key, and the old facts do not show up for
// the new move.
std::optional<MoveFactsResult> GameController::liveFactsAt(int n) const
{
    const std::vector<Move> &moves = state_.game->moves();
    if (n < 1 || n > int(moves.size()))
        return std::nullopt;
    const auto it = background_.state().facts.find(analysis_math::prefixKey(moves, n));
    if (it == background_.state().facts.end())
        return std::nullopt;
    return it->second;
}

QString GameController::recentMoveFacts() const
{
    const int m = int(state_.game->moves().size());
    QString text;
    // Covers the last two moves: with 10 played it visits 9 and 10, with one played just 1, and
    // with none the loop does not run. Moves whose facts are not ready are skipped, and the
    // heading is added with the first facts found, so it does not stand alone.
    for (int n = std::max(1, m - 1); n <= m; ++n) {
        const std::optional<MoveFactsResult> facts = liveFactsAt(n);
        if (!facts)
            continue;
        if (text.isEmpty())
            text = QStringLiteral("【刚下的这几手（已算透）】\n");
        text += facts->text;
    }
    return text;
}

// Collects ownership by move number from the background facts. A move that neither its own facts
// nor the next move's facts cover has no entry, so readers must expect gaps.
std::map<int, std::vector<double>> GameController::ownershipTimeline() const
{
    std::map<int, std::vector<double>> timeline;
    const int m = int(state_.game->moves().size());
    for (int i = 1; i <= m; ++i) {
        // The move's own result comes first. If move 5 has none but move 6 has been analysed,
        // entry 5 is filled from the ownership before move 6; the last move has no such neighbour.
        if (const auto facts = liveFactsAt(i); facts && facts->ownershipAfter) {
            timeline[i] = *facts->ownershipAfter;
            continue;
        }
        // The position before move i + 1 is the position after move i.
        if (i < m)
            if (const auto next = liveFactsAt(i + 1); next && next->ownershipBefore)
                timeline[i] = *next->ownershipBefore;
    }
    return timeline;
}

QString GameController::timelineFacts() const
{
    return GameTimeline::build(state_.game->setup(), state_.game->moves(), ownershipTimeline(), size_);
}

QString GameController::liveReviewFacts(const std::vector<MoveAnalysis> &analyses) const
{
    return FactSheets::reviewFacts(analyses, int(state_.game->moves().size()), focusColor(), size_);
}

// The caller must have the engine at the position before move n. The method analyses that
// position, plays the move and evaluates the result, then leaves the move on the engine. Putting
// the engine back, or recording where it stands, is the caller's work: worstMoveJob replays the
// game, moveFactsJob notes the new position. An n out of range, a missing engine or a pass returns
// empty before the engine is touched.
QCoro::Task<std::optional<MoveFactsResult>> GameController::moveFactsOnEngine(std::vector<Move> moves, int n,
                                                                              std::function<bool()> cancelled)
{
    if (n < 1 || n > int(moves.size()) || !engine())
        co_return std::nullopt;
    const Move move = moves[std::size_t(n - 1)];
    if (!move.point)
        co_return std::nullopt;
    QPointer<GameController> self(this);
    const auto e = engine();
    const int boardSize = size_;
    const std::optional<PositionAnalysis> analysis = co_await e->analyzeDeep(2, move.color, false);
    // The move is played before the analysis and the cancellation are checked. An empty return
    // just after this thus still leaves the engine behind move n, which is the position
    // moveFactsJob records.
    co_await e->playMove(move.color, move.point);
    if (!self || !analysis || (cancelled && cancelled()))
        co_return std::nullopt;
    const std::optional<BoardEval> eval = co_await e->evaluate(true, std::nullopt);
    if (!self)
        co_return std::nullopt;

    GoBoard board(boardSize);
    for (const PlacedStone &stone : state_.game->setup())
        board.setStone(stone.point.x, stone.point.y, stone.stone);
    // Rebuilds the position before move n: for n = 5 the indexes 0 to 3 are played on top of the
    // set-up stones. Passes put no stone down and are skipped.
    for (int i = 0; i < n - 1; ++i)
        if (const Move &m = moves[std::size_t(i)]; m.point)
            board.play(m.point->x, m.point->y, m.color);

    // Leads are counted for Black, so this sign turns a difference into the mover's gain. If White
    // moves and Black's lead goes from 3.0 to 5.0, the change is -1 × 2.0 = -2.0, a loss for
    // White.
    const double s = move.color == Stone::black ? 1.0 : -1.0;
    const BoardEval &root = analysis->eval;
    const Point point = *move.point;
    const std::optional<double> scoreChange =
        eval ? std::optional<double>(s * (eval->blackLead - root.blackLead)) : std::nullopt;
    const QString label = QStringLiteral("实际这手：第 ") + QString::number(n) + QStringLiteral(" 手 ")
                          + CoachText::color(move.color) + QLatin1Char(' ')
                          + BoardBrief::gtpCoord(point.x, point.y, boardSize);
    QString text = MoveFacts::describeMove(eval ? eval->ownership : std::nullopt, root.ownership, board, scoreChange,
                                           point, n, move.color, boardSize, label);
    if (!analysis->suggestions.empty()) {
        const MoveSuggestion &best = analysis->suggestions.front();
        if (best.point == point) {
            text += QStringLiteral("【AI 首选】就是这一手，选点与 AI 一致。\n");
        } else {
            text += MoveFacts::describeMove(best.movesOwnership, root.ownership, board,
                                            s * (best.scoreLead - root.blackLead), best.point, n, move.color, boardSize,
                                            QStringLiteral("AI 首选：")
                                                + BoardBrief::gtpCoord(best.point.x, best.point.y, boardSize),
                                            best.pv);
            // The gap needs ownership for both lines, so it is left out if either is absent. Its
            // score is the best move against the played one, seen by the mover: for Black, a lead
            // of 4.5 against 1.5 gives 3.0.
            if (best.movesOwnership && eval && eval->ownership)
                text += QStringLiteral("【差距】\n")
                        + MoveFacts::describeGap(*best.movesOwnership, board, move.color, boardSize, *eval->ownership,
                                                 s * (best.scoreLead - eval->blackLead));
        }
    }
    co_return MoveFactsResult{text, root.ownership, eval ? eval->ownership : std::nullopt};
}

QCoro::Task<std::optional<QString>> GameController::moveFactsText(std::vector<Move> moves, int n)
{
    const std::optional<MoveFactsResult> facts = co_await moveFactsOnEngine(std::move(moves), n);
    co_return facts ? std::optional<QString>(facts->text) : std::nullopt;
}

QCoro::Task<std::optional<QString>> GameController::worstMoveFacts(std::vector<MoveAnalysis> analyses)
{
    const std::optional<std::size_t> worst = FactSheets::worstMoveIndex(analyses, focusColor());
    if (!worst || session_.aiThinking)
        co_return std::nullopt;
    const int d = analyses[*worst].moveNumber;
    // The analyses come from the caller and may name a move the current game does not have, so the
    // number is checked before it is used to build a key.
    if (d < 1 || d > int(state_.game->moves().size()))
        co_return std::nullopt;
    // The key depends on the moves up to d. Moves added later leave a cached text valid, while a
    // change at or before d leads to a different entry.
    const QString key = analysis_math::prefixKey(state_.game->moves(), d);
    if (const auto it = worstFactsCache_.find(key); it != worstFactsCache_.end())
        co_return it->second;

    std::optional<QString> text;
    // The result comes back through the captured reference, as onHeldGame returns nothing. The
    // local outlives the job because it is awaited here; if the job fails or does not run, the
    // text stays empty.
    const std::function<QCoro::Task<>()> work = [this, d, key, &text]() -> QCoro::Task<> {
        text = co_await worstMoveJob(d, key);
    };
    co_await onHeldGame("失误详情分析失败：", work);
    co_return text;
}

// Runs engine work that starts from the live game's position: it takes the foreground, syncs the
// engine, holds the lease and then awaits the work. Exceptions from the work are logged, not
// passed on, so a caller sees a failure just as a result that was not set.
QCoro::Task<> GameController::onHeldGame(const char *failurePrefix, const std::function<QCoro::Task<>()> &work)
{
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's frame.
    // The job is therefore a named local that lives until inForeground has finished.
    const std::function<QCoro::Task<>()> job = [this, failurePrefix, &work]() -> QCoro::Task<> {
        QPointer<GameController> self(this);
        // clang 14's analyzer loses a coroutine lambda's captured `this` and takes it for null.
        // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): the controller runs this job itself
        if (!co_await ensureEngineSynced() || !self)
            co_return;
        // Waiting for the lease can suspend, and meanwhile the controller may go or the engine may
        // stop, so both are checked again before the work starts.
        auto lease = co_await driver_->lease().acquire();
        if (!self || !engineReady())
            co_return;
        // C++ does not allow co_await inside a catch block. The handler sets this flag, and the
        // resync follows outside it, with the lease still held.
        bool failed = false;
        try {
            co_await work();
        } catch (const std::exception &error) {
            qDebug().noquote() << QString::fromUtf8(failurePrefix) + errorText(error);
            failed = true;
        }
        if (failed && self)
            co_await resyncAfterFailure();
    };
    co_await inForeground(job);
}

QCoro::Task<std::optional<QString>> GameController::worstMoveJob(int d, QString key)
{
    QPointer<GameController> self(this);
    const auto g = state_.game;
    const std::vector<Move> moves = g->moves();
    // The game may have changed while the job waited for its turn. Comparing the key again makes
    // sure that move d is still the one asked about.
    if (d > int(moves.size()) || analysis_math::prefixKey(moves, d) != key)
        co_return std::nullopt;
    if (!belief().holdsGameAt(int(moves.size()), g->positionEpoch()))
        co_await replayGameOnEngine();
    const auto e = engine();  // the engine outlives a controller destroyed meanwhile
    engineMovesAway();        // the engine leaves the game's position until the replay
    // Goes back to the position before move d, as moveFactsOnEngine requires. With 30 moves and d
    // = 12 it takes back 19 and leaves 11; with d = 30 it takes back one.
    co_await e->undo(int(moves.size()) - d + 1);
    std::optional<QString> facts;
    if (self)
        facts = co_await moveFactsText(moves, d);
    // The replay also runs when no facts came out, since the engine has left the game's position
    // either way.
    if (self)
        co_await replayGameOnEngine();
    if (!self || !facts)
        co_return std::nullopt;
    const QString text = QStringLiteral("【失误详情】\n") + *facts;
    // Just finished texts are cached, so a failed attempt can be made again later.
    worstFactsCache_[key] = text;
    co_return text;
}

// Checks the whole question on a copy of the board before any engine work. An illegal prefix gives
// no answer, while an occupied or illegal asked point gets its own text without using the engine.
QCoro::Task<std::optional<QString>> GameController::whatIfFacts(Point asked, std::optional<Point> compare,
                                                                std::vector<Point> prefix, std::optional<Stone> color,
                                                                QString title)
{
    if (session_.aiThinking || liveReviewBusy_)
        co_return std::nullopt;
    const int boardSize = size_;
    // The prefix alternates towards the asked move: with a colour given, the asked move continues
    // the alternation; without one, the prefix starts with the side to move.
    Stone first = state_.game->toPlay();
    if (color) {
        first = *color;
        // Each prefix move flips the starting side once. If Black is to play the asked move after
        // three prefix moves, the flips give White, and the order is White, Black, White, then
        // Black.
        for (std::size_t i = 0; i < prefix.size(); ++i)
            first = opponent(first);
    }
    GoBoard board = state_.game->board();
    Stone next = first;
    for (const Point &p : prefix) {
        if (!board.play(p.x, p.y, next).ok)
            co_return std::nullopt;
        next = opponent(next);
    }
    const Stone askedColor = color.value_or(next);
    const QString x = BoardBrief::gtpCoord(asked.x, asked.y, boardSize);
    if (board.stoneAt(asked.x, asked.y) != Stone::empty)
        co_return FactSheets::whatIfOccupied(x, title);
    // The asked move is tried on a second copy, so the board handed to whatIfJob holds the prefix
    // but not the asked stone.
    if (GoBoard trial = board; !trial.play(asked.x, asked.y, askedColor).ok)
        co_return FactSheets::whatIfIllegal(x, title, askedColor);
    // Comparing a point with itself would cost a second evaluation for nothing, so the comparison
    // is dropped.
    if (compare == asked)
        compare.reset();

    std::optional<QString> text;
    const std::function<QCoro::Task<>()> work = [this, asked, compare, prefix, first, askedColor, board, title,
                                                 &text]() -> QCoro::Task<> {
        text = co_await whatIfJob(asked, compare, prefix, first, askedColor, board, title);
    };
    co_await onHeldGame("试算失败：", work);
    co_return text;
}

QCoro::Task<std::optional<QString>> GameController::whatIfJob(Point asked, std::optional<Point> compare,
                                                              std::vector<Point> prefix, Stone first, Stone askedColor,
                                                              GoBoard board, QString title)
{
    QPointer<GameController> self(this);
    const int boardSize = size_;
    const QString x = BoardBrief::gtpCoord(asked.x, asked.y, boardSize);
    const auto g = state_.game;
    if (!belief().holdsGame(*g))
        co_await replayGameOnEngine();
    // Moves and epoch are taken before the trials. The mark set at the end then describes the
    // position the trials started from, even if the live game has moved on by then.
    const std::vector<Move> held = g->moves();
    const int epoch = g->positionEpoch();
    const auto e = engine();
    engineMovesAway();  // trial moves on the engine until they are taken back
    Stone c = first;
    for (const Point &p : prefix) {
        co_await e->playMove(c, p);
        c = opponent(c);
    }
    co_await e->playMove(askedColor, asked);
    const std::optional<BoardEval> askedEval = co_await e->evaluate(true, std::nullopt);
    // The asked stone comes off before the compared one is played, so both are evaluated from the
    // same position after the prefix.
    co_await e->undo(1);
    std::optional<BoardEval> comparedEval;
    if (compare) {
        co_await e->playMove(askedColor, *compare);
        comparedEval = co_await e->evaluate(true, std::nullopt);
        co_await e->undo(1);
    }
    if (!prefix.empty())
        co_await e->undo(int(prefix.size()));
    if (!self)
        co_return std::nullopt;
    // If the engine was replaced during the trials, the moves were taken back on the old one, and
    // marking the new one would be wrong. The mark comes before the check of the evaluation, so an
    // empty evaluation does not lose it.
    if (e == engine())
        markEngineHolds(g, held, epoch);
    if (!askedEval)
        co_return std::nullopt;
    FactSheets::WhatIf w;
    w.asked = x;
    w.title = title;
    w.color = askedColor;
    w.askedEval = *askedEval;
    if (compare && comparedEval) {
        w.compared = BoardBrief::gtpCoord(compare->x, compare->y, boardSize);
        w.comparedEval = comparedEval;
    }
    w.board = board;
    w.size = boardSize;
    logEvent(QStringLiteral("问了「") + x + QStringLiteral(" 怎么样」，引擎试算了"));
    co_return FactSheets::whatIfText(w);
}

QString GameController::situationBrief() const
{
    FactSheets::Situation s;
    s.hasSetup = state_.game->hasSetup();
    s.blackStones = FactSheets::countStones(state_.game->board(), Stone::black);
    s.whiteStones = FactSheets::countStones(state_.game->board(), Stone::white);
    s.moveCount = int(state_.game->moves().size());
    s.toPlay = state_.game->toPlay();
    s.vsAI = mode_ == GameMode::vsAI;
    s.rankLabel = rank_.label;
    s.humanColor = state_.humanColor;
    s.isOver = isOver();
    s.resignedColor = state_.resignedColor;
    s.endedByPasses = state_.game->consecutivePasses() >= 2;
    // The result text is filled for endings other than resignation and two passes, such as an
    // accepted judgement or a record's own result.
    if (s.isOver && !s.resignedColor && !s.endedByPasses)
        s.resultText = resultText();
    s.trialActive = session_.trialActive;
    s.trialStart = session_.trialStart;
    if (session_.trialActive) {
        s.moves = state_.game->moves();
        s.analyses = session_.liveAnalyses;
    }
    s.size = size_;
    return FactSheets::situationBrief(s);
}

QString GameController::eventsBrief() const
{
    if (session_.events.empty())
        return {};
    QString text = QStringLiteral("【最近做过的事（按时间先后）】\n");
    for (const CoachEvent &event : session_.events)
        text += QStringLiteral("  第 ") + QString::number(event.moveAt) + QStringLiteral(" 手时：") + event.text
                + QLatin1Char('\n');
    return text;
}

std::optional<QString> GameController::variationBrief() const
{
    const VariationLine &line = review_->variation().line();
    return FactSheets::variationBrief({line.moves, line.firstColor, line.title, line.step, line.offset, size_});
}

bool GameController::isLocalProblem() const
{
    return FactSheets::isLocalProblem(state_.game->hasSetup(), state_.game->board());
}

// Tries the cheap sources first: the review cache, then the live game's background facts, and the
// engine last. A pass has no facts and returns before the engine is asked.
QCoro::Task<std::optional<QString>> GameController::reviewMoveFacts(int n)
{
    const ReviewState &review = review_->state();
    if (!review.reviewing || review_->busy() || review.trialActive || n < 1 || n > int(review.moves.size()))
        co_return std::nullopt;
    if (const auto it = review.factsCache.find(n); it != review.factsCache.end())
        co_return it->second;
    if (!review.moves[std::size_t(n - 1)].point)
        co_return std::nullopt;
    const QString event = QStringLiteral("在复盘里听了第 ") + QString::number(n) + QStringLiteral(" 手的讲解");
    const std::vector<Move> moves = review.moves;
    // Live facts belong to the live game, which may differ from the reviewed one. They are used
    // just when the first n moves of both agree; a found result also proves that the live game has
    // at least n moves.
    if (const std::optional<MoveFactsResult> live = liveFactsAt(n);
        live
        && analysis_math::moveSig(std::span<const Move>(moves).first(std::size_t(n)))
               == analysis_math::moveSig(std::span<const Move>(state_.game->moves()).first(std::size_t(n)))) {
        review_->cacheFacts(n, live->text);
        logEvent(event);
        co_return live->text;
    }

    QPointer<GameController> self(this);
    std::optional<QString> facts;
    const std::function<QCoro::Task<>()> job = [this, &moves, n, &event, &facts] {
        return moveFactsJob(moves, n, event, facts);
    };
    try {
        co_await review_->runJob(job);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("复盘事实分析失败：") + game_texts::failureText(std::current_exception());
        // The facts may already have been written when a later step threw, so they are cleared and
        // a failed job returns nothing.
        facts.reset();
        if (self)
            belief().reviewUnknown();  // where the engine stopped is unknown: the next sync starts over
    }
    if (!self)
        co_return std::nullopt;
    co_return facts;
}

// Writes into the caller's variable, which reviewMoveFacts keeps alive while it awaits the job.
// The engine must first stand at n - 1, because moveFactsText then plays move n on it.
QCoro::Task<> GameController::moveFactsJob(std::vector<Move> moves, int n, QString event, std::optional<QString> &facts)
{
    QPointer<GameController> self(this);
    co_await review_->bringEngineTo(n - 1);
    if (!self || !engineReady())
        co_return;
    facts = co_await moveFactsText(moves, n);
    if (!self)
        co_return;
    // Move n is now on the engine, so its place is recorded whether or not facts came out. Without
    // this, the next review request would count from n - 1.
    belief().reviewHeld(n);
    if (facts) {
        review_->cacheFacts(n, *facts);
        logEvent(event);
    }
}
