/*
 * Simulates a Go engine inside the test process, with a real GoGame as its position. A call made
 * through beginCall is logged, checked against the controller's belief and refused if the engine
 * is dead; it then waits, normally for one event-loop turn, looks for death again and only then
 * reads or changes the game. Scripts, switches and the log sit in the hub, so a test can change
 * them while a call is waiting. The factory gives the controller a thin handle and keeps the
 * engine itself in the hub's list, whose last entry is the one checkBelief compares.
 */
#include "test_engine.h"

#include "game_controller_test_seam.h"

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

namespace {

QString vertex(std::optional<Point> p, int size)
{
    return p ? QString::fromStdString(coordLabel(*p, size)) : QStringLiteral("pass");
}

QString colorLetter(Stone c)
{
    return c == Stone::black ? QStringLiteral("B") : QStringLiteral("W");
}

// One event-loop turn, as a reply from a process would take. Completing it runs the caller on
// until its next wait; the controller's belief is checked right after that.
QCoro::Task<> nextTurn(TestEngineHub &hub)
{
    toolkit::Completer<bool> done;
    // The flag is captured as a shared pointer because complete() may run the test on to the point
    // where the hub is gone; the hub reference may be used only after *alive has been read as
    // true.
    QTimer::singleShot(0, QCoreApplication::instance(), [done, &hub, alive = hub.aliveFlag()] {
        done.complete(true);
        if (*alive)
            hub.checkBelief(QStringLiteral("after an answer"));
    });
    co_await done;
}

}  // namespace

TestEngine::TestEngine(TestEngineHub &hub, int serial)
    : hub_(hub), serial_(serial), game_(std::make_unique<GoGame>(19, 7.5))
{
    ++hub_.liveEngines;
}

TestEngine::~TestEngine()
{
    --hub_.liveEngines;
}

void TestEngine::throwIfDead() const
{
    if (deathCode_)
        throw GoEngineException(EngineFailure::exit(*deathCode_, deathReason_));
}

void TestEngine::beginCall(const QString &what)
{
    // Logged before the death check, so a call refused by a dead engine still appears in the log.
    // The belief is compared here because the call has not yet changed the position.
    hub_.log << what;
    hub_.checkBelief(QStringLiteral("before ") + what);
    throwIfDead();
}

void TestEngine::die(int code, QString reason)
{
    // The code is stored before the held reply is completed, since complete() runs genMove on at
    // once and its throwIfDead reads that code; genMove ignores the false it is given. Calls
    // waiting in nextTurn find the code when their turn comes.
    deathCode_ = code;
    deathReason_ = std::move(reason);
    status_ = EngineStatus::error;
    if (held_)
        std::exchange(held_, std::nullopt)->complete(false);
}

void TestEngine::releaseHeld()
{
    // Emptying held_ first lets the resumed caller ask for another move and park a new reply,
    // which clearing it afterwards would throw away.
    if (held_)
        std::exchange(held_, std::nullopt)->complete(true);
}

QCoro::Task<> TestEngine::start()
{
    hub_.log << QStringLiteral("start");
    // One start uses up at most one failure, here or after the wait. With failStarts at 2 and
    // failStartsAtOnce set, two starts throw without waiting and the third gets through.
    if (hub_.failStarts > 0 && hub_.failStartsAtOnce) {
        --hub_.failStarts;
        status_ = EngineStatus::error;
        throw GoEngineException(hub_.startFailure);
    }
    status_ = EngineStatus::starting;
    if (hub_.holdStart) {
        toolkit::Completer<bool> go;
        hub_.startWaiters_.push_back(go);
        co_await go;
    } else {
        co_await nextTurn(hub_);
    }
    // Read again after the wait, so a test can decide while a start is held whether it fails.
    if (hub_.failStarts > 0) {
        --hub_.failStarts;
        status_ = EngineStatus::error;
        throw GoEngineException(hub_.startFailure);
    }
    status_ = EngineStatus::ready;
}

QCoro::Task<> TestEngine::stop()
{
    hub_.log << QStringLiteral("stop");
    stopped = true;
    status_ = EngineStatus::stopped;
    // A held reply fails, as a stopped process fails what still waits.
    if (held_) {
        // Must be set before the completer fires: genMove resumes inside complete() and turns this
        // code into its exception. Without it genMove would set the status back to ready and
        // answer with a move.
        deathCode_ = -15;
        std::exchange(held_, std::nullopt)->complete(false);
    }
    co_return;
}

QCoro::Task<> TestEngine::newGame(int boardSize, double komi)
{
    beginCall(QStringLiteral("newgame %1 %2").arg(boardSize).arg(komi));
    co_await nextTurn(hub_);
    throwIfDead();
    game_ = std::make_unique<GoGame>(boardSize, komi);
}

QCoro::Task<> TestEngine::setPosition(std::vector<PlacedStone> stones)
{
    beginCall(QStringLiteral("setposition %1").arg(stones.size()));
    co_await nextTurn(hub_);
    throwIfDead();
    if (!game_->moves().empty())
        throw GoEngineException(QStringLiteral("setposition after moves"));
    for (const PlacedStone &s : stones)
        game_->setupStone(s.point.x, s.point.y, s.stone);
    game_->commitSetup(game_->toPlay());
}

QCoro::Task<> TestEngine::playMove(Stone color, std::optional<Point> point)
{
    beginCall(QStringLiteral("play %1 %2").arg(colorLetter(color), vertex(point, game_->size())));
    co_await nextTurn(hub_);
    throwIfDead();
    if (hub_.strictTurns && color != game_->toPlay())
        throw GoEngineException(QStringLiteral("illegal move (out of turn)"));
    if (!point) {
        game_->pass(color);
        co_return;
    }
    const MoveResult r = game_->playMove(point->x, point->y, color);
    if (!r.ok)
        throw GoEngineException(QStringLiteral("illegal move"));
}

QCoro::Task<> TestEngine::undo(int count)
{
    beginCall(QStringLiteral("undo %1").arg(count));
    co_await nextTurn(hub_);
    throwIfDead();
    // Not all or nothing: if the game refuses the third of three steps, the first two stay taken
    // back.
    for (int i = 0; i < count; ++i) {
        if (!game_->undo())
            throw GoEngineException(QStringLiteral("cannot undo"));
    }
}

EngineMove TestEngine::firstLegalMove(Stone color) const
{
    // Walks square rings around the centre, row by row within each, and returns the first playable
    // point. On a board of size 19, n / 2 is 9, so d = 0 gives (9, 9) and d = 1 begins at (8, 8).
    // Rings beyond the edge match nothing, and a pass comes back when no point is left.
    const int n = game_->size();
    // From the centre outwards along rows: ordinary-looking, deterministic, never the own eye.
    for (int d = 0; d < n; ++d) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (std::max(std::abs(x - n / 2), std::abs(y - n / 2)) != d)
                    continue;
                if (game_->board().stoneAt(x, y) != Stone::empty)
                    continue;
                GoBoard trial = game_->board();
                if (!trial.play(x, y, color).ok)
                    continue;
                // Skip a point all of whose neighbours are the mover's own stones.
                bool ownEye = true;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int ax = x + dx, ay = y + dy;
                    if (ax < 0 || ay < 0 || ax >= n || ay >= n)
                        continue;
                    if (game_->board().stoneAt(ax, ay) != color)
                        ownEye = false;
                }
                if (ownEye)
                    continue;
                return EngineMove{Point{x, y}, false};
            }
        }
    }
    return EngineMove{std::nullopt, false};
}

QCoro::Task<EngineMove> TestEngine::genMove(Stone color)
{
    beginCall(QStringLiteral("genmove %1").arg(colorLetter(color)));
    status_ = EngineStatus::thinking;
    if (hub_.holdGenMove) {
        toolkit::Completer<bool> go;
        held_ = go;
        co_await go;
    } else {
        co_await nextTurn(hub_);
    }
    // die() or stop() may have ended the hold; the status they set must stand rather than be
    // overwritten with ready.
    if (!deathCode_)
        status_ = EngineStatus::ready;
    throwIfDead();
    if (hub_.strictTurns && color != game_->toPlay())
        throw GoEngineException(QStringLiteral("genmove out of turn"));
    EngineMove move;
    if (hub_.genMoveScript.empty()) {
        move = firstLegalMove(color);
    } else {
        // Copied before pop_front destroys the queued entry. An entry is tested for dies, fails
        // and failure in that order before its move is used, and a failing one is used up too, so
        // the next genMove takes the entry behind it.
        const TestEngineHub::Answer answer = hub_.genMoveScript.front();
        hub_.genMoveScript.pop_front();
        if (answer.dies) {
            die(answer.deathCode, answer.deathReason);
            throwIfDead();
        }
        if (answer.fails)
            throw GoEngineException(QStringLiteral("搜索失败"));
        if (answer.failure)
            throw GoEngineException(*answer.failure);
        move = answer.move;
    }
    // The engine plays its own move into its position, as a real one does; a move its board
    // refuses leaves its position as it was.
    if (move.point)
        game_->playMove(move.point->x, move.point->y, color);
    else if (!move.resign)
        game_->pass(color);
    co_return move;
}

std::vector<double> TestEngine::stoneOwnership() const
{
    // Each stone owns its own point; empty points belong to nobody.
    std::vector<double> own(std::size_t(game_->size() * game_->size()), 0.0);
    const auto cells = game_->board().cells();
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i] = cells[i] == Stone::black ? 1.0 : cells[i] == Stone::white ? -1.0 : 0.0;
    return own;
}

QCoro::Task<std::optional<BoardEval>> TestEngine::evaluate(bool withOwnership, std::optional<Stone> toMove)
{
    beginCall(QStringLiteral("evaluate"));
    co_await nextTurn(hub_);
    throwIfDead();
    // The answer comes from the first source that has one: evaluationOf, then evaluation, then the
    // score of the engine's own game. An evaluationOf that returns nothing for a position falls
    // through to the next.
    std::optional<BoardEval> positional;
    if (hub_.evaluationOf)
        positional = hub_.evaluationOf(*game_);
    if (positional) {
        if (!withOwnership)
            positional->ownership.reset();
        co_return positional;
    }
    if (hub_.evaluation) {
        BoardEval scripted = *hub_.evaluation;
        if (!withOwnership)
            scripted.ownership.reset();
        co_return scripted;
    }
    const ScoreResult s = game_->score();
    BoardEval eval;
    eval.boardSize = game_->size();
    // Seen from Black: 185 points to 176 with komi 7.5 is a lead of 1.5 and a win rate of 0.7,
    // while 184 to 177 gives -0.5 and 0.3. A lead of exactly 0 also gives 0.3.
    eval.blackLead = s.black - s.white - s.komi;
    eval.blackWinrate = eval.blackLead > 0 ? 0.7 : 0.3;
    eval.visits = hub_.evaluateVisits;
    if (withOwnership)
        eval.ownership = stoneOwnership();
    co_return eval;
}

QCoro::Task<std::optional<PositionAnalysis>> TestEngine::analyzeDeep(int n, Stone toMove, bool thorough)
{
    beginCall(QStringLiteral("analyze %1").arg(n));
    co_await nextTurn(hub_);
    throwIfDead();
    PositionAnalysis analysis;
    analysis.eval.boardSize = game_->size();
    analysis.eval.blackWinrate = 0.5;
    analysis.eval.ownership = stoneOwnership();  // a deep analysis carries ownership, as KataGo's does
    // At most one suggestion is made whatever n is, and none when firstLegalMove passes.
    const EngineMove best = firstLegalMove(toMove);
    if (best.point) {
        MoveSuggestion s;
        s.point = *best.point;
        s.winrate = 0.5;
        s.pv = {*best.point};
        s.visits = 100;
        analysis.suggestions.push_back(s);
    }
    co_return analysis;
}

QCoro::Task<std::vector<MoveSuggestion>> TestEngine::suggestMoves(int count, Stone toMove, bool thorough)
{
    // Delegates, so the log shows "analyze" with the count for this call, and beginCall runs once.
    auto analysis = co_await analyzeDeep(count, toMove, thorough);
    co_return analysis ? analysis->suggestions : std::vector<MoveSuggestion>{};
}

QCoro::Task<std::optional<double>> TestEngine::finalScore()
{
    beginCall(QStringLiteral("final_score"));
    co_await nextTurn(hub_);
    throwIfDead();
    if (hub_.finalScoreAnswer)
        co_return *hub_.finalScoreAnswer;
    const ScoreResult s = game_->score();
    co_return s.black - s.white - s.komi;
}

RankSupport TestEngine::rankSupport() const
{
    return hub_.rankSupport;
}

QCoro::Task<> TestEngine::setRank(HumanRank next)
{
    beginCall(QStringLiteral("rank %1").arg(next.profile));
    co_await nextTurn(hub_);
    throwIfDead();
    rank = next;
}

GameController::EngineFactory TestEngineHub::factory()
{
    return [this]() -> QCoro::Task<std::unique_ptr<GoEngine>> {
        auto shared = std::make_shared<TestEngine>(*this, int(engines.size()) + 1);
        engines.push_back(shared);
        // The controller owns an engine; the hub keeps a second reference to look inside it.
        struct Handle : GoEngine {
            // Shared with the hub, so a test can still read the engine's position after the
            // controller has destroyed this handle. The controller reaches the engine only through
            // these forwards, so a method added to GoEngine needs one too.
            std::shared_ptr<TestEngine> e;
            QCoro::Task<> start() override { return e->start(); }
            QCoro::Task<> stop() override { return e->stop(); }
            EngineStatus status() const override { return e->status(); }
            QCoro::Task<> newGame(int s, double k) override { return e->newGame(s, k); }
            QCoro::Task<> setPosition(std::vector<PlacedStone> st) override { return e->setPosition(std::move(st)); }
            QCoro::Task<> playMove(Stone c, std::optional<Point> p) override { return e->playMove(c, p); }
            QCoro::Task<> undo(int n) override { return e->undo(n); }
            QCoro::Task<EngineMove> genMove(Stone c) override { return e->genMove(c); }
            QCoro::Task<std::optional<BoardEval>> evaluate(bool o, std::optional<Stone> t) override
            {
                return e->evaluate(o, t);
            }
            QCoro::Task<std::optional<PositionAnalysis>> analyzeDeep(int n, Stone t, bool th) override
            {
                return e->analyzeDeep(n, t, th);
            }
            QCoro::Task<std::vector<MoveSuggestion>> suggestMoves(int n, Stone t, bool th) override
            {
                return e->suggestMoves(n, t, th);
            }
            QCoro::Task<std::optional<double>> finalScore() override { return e->finalScore(); }
            QCoro::Task<> setRank(HumanRank r) override { return e->setRank(std::move(r)); }
            RankSupport rankSupport() const override { return e->rankSupport(); }
            QCoro::Task<bool> lowPowerMode() override { return e->lowPowerMode(); }
            void cancelAnalysis() override { e->cancelAnalysis(); }
            void resumeAnalysis() override { e->resumeAnalysis(); }
        };
        auto handle = std::make_unique<Handle>();
        handle->e = shared;
        co_return std::unique_ptr<GoEngine>(std::move(handle));
    };
}

void TestEngineHub::releaseStart()
{
    // Taken out first, because completing a waiter runs its start on at once, and what follows may
    // add to startWaiters_ in the middle of the loop. holdStart stays as it is, so later starts
    // wait again.
    auto waiters = std::exchange(startWaiters_, {});
    for (auto &w : waiters)
        w.complete(true);
}

void TestEngineHub::checkBelief(const QString &when)
{
    if (!controller || GameControllerTestSeam::disposed(*controller) || engines.empty())
        return;
    const GameController &c = *controller;
    const GoGame &g = *c.game();
    // Nothing is compared while the controller makes no claim: its engine is not ready, or its
    // belief does not cover the game it now shows.
    if (!c.engineReady() || !GameControllerTestSeam::engineBelief(c).holdsGame(g))
        return;
    // The controller's engine is the newest one built.
    const TestEngine &e = *engines.back();
    // The moves are compared by number, not one by one, and a difference is recorded rather than
    // thrown, so a test has to look at violations. The message gives move counts only: equal
    // counts in it mean that the board, its size or the side to move differed.
    const GoGame &held = e.position();
    // GTP tells no side to move apart from the moves: without strict turns it is not compared.
    if (!(held.board() == g.board()) || (strictTurns && held.toPlay() != g.toPlay()) || held.size() != g.size()
        || held.moves().size() != g.moves().size())
        violations << when
                          + QStringLiteral(": engine holds %1 moves, the controller believes %2")
                                .arg(held.moves().size())
                                .arg(g.moves().size());
}

}  // namespace testsupport
