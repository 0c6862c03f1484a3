// Set-up, study (problem) mode and trial play on the main game.
#include "controller/game_controller.h"

#include "controller/engine_driver.h"

#include "core/go_game.h"
#include "toolkit/tasks.h"

#include <QPointer>

namespace {

// Each step is a copy of the whole board, so the limit bounds the memory a long set-up takes.
constexpr std::size_t setupUndoLimit = 60;

// Every value but black reads as white, an empty point included, so pass only the colour of a
// stone.
QString colourChar(Stone c)
{
    return c == Stone::black ? QStringLiteral("黑") : QStringLiteral("白");
}

QString displayCoord(Point p, int size)
{
    return QString::fromStdString(coordLabel(p, size));
}

}  // namespace

void GameController::enterSetup()
{
    // Entering twice would save the emptied board as the backup and lose the game's position for
    // cancelSetup().
    if (setup_.active)
        return;
    // Set-up always starts from an empty board; the game's moves stay.
    setup_ = SetupState{};
    setup_.active = true;
    // The backup is taken before the board is cleared; together with the last move it is what
    // cancelSetup() restores.
    setup_.backupBoard = state_.game->board().clone();
    setup_.backupLastMove = state_.position.lastMove;
    state_.game->clearBoardForSetup();
    positionChanged(std::nullopt);
    showTerritory_ = false;
    notifyListeners();
}

void GameController::setSetupBrush(Stone colour)
{
    // Choosing the brush already in hand changes nothing, so the views are not told.
    if (!setup_.active || colour == setup_.brush)
        return;
    setup_.brush = colour;
    notifyListeners();
}

void GameController::setupStoneAt(int x, int y)
{
    GoGame &game = *state_.game;
    // A point off the board is no edit at all (a stray tap on the frame).
    if (!setup_.active || x < 0 || y < 0 || x >= game.size() || y >= game.size())
        return;
    const Stone current = game.board().stoneAt(x, y);
    // A tap with the stone's own colour removes it: a black brush turns black to empty, but white
    // or empty to black. Target and current are equal only for an empty brush on an empty point.
    const Stone target = current == setup_.brush ? Stone::empty : setup_.brush;
    if (current == target)
        return;
    // Saved before the edit, and only once the tap is known to change something, so idle taps use
    // up no undo steps.
    pushSetupUndo();
    game.setupStone(x, y, target);
    if (target != Stone::empty && hooks_.onStonePlaced)
        hooks_.onStonePlaced();
    notifyListeners();
}

void GameController::pushSetupUndo()
{
    std::vector<GoBoard> &undo = setup_.undo;
    // Drops the oldest steps to make room. With 60 held, the first one goes, 59 stay, and the push
    // below makes 60 again.
    if (undo.size() >= setupUndoLimit)
        undo.erase(undo.begin(), undo.end() - (setupUndoLimit - 1));
    undo.push_back(state_.game->board().clone());
}

bool GameController::canUndoSetup() const
{
    return setup_.active && !setup_.undo.empty();
}

void GameController::undoSetup()
{
    if (!canUndoSetup())
        return;
    const GoBoard previous = setup_.undo.back();  // plain values: a copy costs what a move would
    setup_.undo.pop_back();
    // Writing to the board directly goes round the game, so the position epoch is raised by hand;
    // otherwise a holder of the old epoch would take the position for unchanged.
    state_.game->board().copyFrom(previous);
    state_.game->bumpPositionEpoch();
    notifyListeners();
}

void GameController::clearSetupBoard()
{
    if (!setup_.active || state_.game->board().stoneCount() == 0)
        return;
    // Clearing is one undo step like any edit, so undoSetup() brings all the stones back together.
    pushSetupUndo();
    state_.game->clearBoardForSetup();
    notifyListeners();
}

void GameController::cancelSetup()
{
    if (!setup_.active)
        return;
    // The set-up state is emptied first, so whatever positionChanged() and the listeners read
    // already sees set-up as ended, while the backup lives on in the local copy.
    const SetupState ended = std::exchange(setup_, SetupState{});
    if (ended.backupBoard) {
        state_.game->board().copyFrom(*ended.backupBoard);
        state_.game->bumpPositionEpoch();
    }
    positionChanged(ended.backupLastMove);
    notifyListeners();
}

QCoro::Task<std::vector<Point>> GameController::commitSetup(Stone side)
{
    // A second press while the first commit still waits (upload hook, engine) does nothing.
    if (!setup_.active || committingSetup_)
        co_return std::vector<Point>{};
    // Raised before placeSetupPosition() is called, because a QCoro task runs at once up to its
    // first wait.
    committingSetup_ = true;
    co_return co_await lowerAfter(&GameController::committingSetup_, placeSetupPosition(side));
}

QCoro::Task<std::vector<Point>> GameController::placeSetupPosition(Stone side)
{
    QPointer<GameController> self(this);
    // The hook runs while the old game's moves are still there, since the commit below replaces
    // that game. A game without moves has nothing to hand over.
    if (!state_.game->moves().empty() && hooks_.beforeGameChange) {
        co_await hooks_.beforeGameChange();
        // Set-up may have been cancelled during the wait; the game then stays as it is and no
        // points are reported.
        if (!self || !setup_.active)
            co_return std::vector<Point>{};
    }
    std::vector<Point> removed = state_.game->commitSetup(side);
    // The backup goes with the old state: after a commit, cancelSetup() can no longer bring the
    // earlier board back.
    setup_ = SetupState{};
    // The set-up position begins a game of its own on the same board: the coach's log goes on.
    state_ = GameState::played(state_.game, side);
    startOver();
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return removed;
    }
    persistResume();
    co_return removed;
}

// No value means the game has no set-up position; an empty list means it has one but no number to
// show.
std::optional<std::vector<MoveNumberMark>> GameController::setupMoveNumbers() const
{
    if (!state_.game->hasSetup())
        return std::nullopt;
    const auto &moves = state_.game->moves();
    std::vector<MoveNumberMark> marks;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!moves[i].point)
            continue;
        const Point p = *moves[i].point;
        // A point played again keeps one mark with its latest number. With moves at A, pass, B and
        // A, A gets 4 and B gets 3, as the pass uses up 2; A is then removed below as the last
        // move, leaving B.
        auto it = std::find_if(marks.begin(), marks.end(), [&](const MoveNumberMark &m) { return m.point == p; });
        if (it != marks.end())
            it->step = int(i) + 1;
        else
            marks.push_back({p, int(i) + 1});
    }
    if (!moves.empty() && moves.back().point) {
        const Point last = *moves.back().point;
        std::erase_if(marks, [&](const MoveNumberMark &m) { return m.point == last; });
    }
    return marks;
}

QCoro::Task<> GameController::enterStudy()
{
    if (studyMode_ && setup_.active)
        co_return;
    QPointer<GameController> self(this);
    modeChoices_.advance();  // a switch to vsAI still waiting for the engine gives way
    if (mode_ != GameMode::freePlay) {
        co_await setMode(GameMode::freePlay);
        if (!self)
            co_return;
    }
    // Set only after the mode switch has finished, so a controller destroyed during the wait is
    // never touched.
    studyMode_ = true;
    enterSetup();
}

void GameController::studyNextProblem()
{
    if (studyMode_)
        enterSetup();
}

void GameController::restartProblem()
{
    if (!state_.game->hasSetup())
        return;
    // The set-up stones stay and the moves played from them go, so the same problem can be tried
    // again.
    state_.game->resetToSetup();
    // The problem's result, if it had one, went with its moves.
    state_.resignedColor.reset();
    state_.acceptedJudgement.reset();
    positionChanged(std::nullopt);
    startOver();
    persistResume();
    notifyListeners();
}

QCoro::Task<> GameController::startTrial(Point point)
{
    if (session_.trialActive || session_.aiThinking)
        co_return;
    stopVariation();
    // The number of moves before the trial. Undo, numbering and exit all measure from it, so it
    // must be taken before the first trial stone is played.
    session_.trialStart = int(state_.game->moves().size());
    session_.trialActive = true;
    logEvent(QStringLiteral("开始试下，第一手 ") + displayCoord(point, size_));
    notifyListeners();
    co_await humanPlay(point);
}

std::vector<MoveNumberMark> GameController::trialMoves() const
{
    std::vector<MoveNumberMark> marks;
    if (!session_.trialActive)
        return marks;
    const auto &moves = state_.game->moves();
    const int start = session_.trialStart;
    // Trial moves count from 1 and the newest gets no number. With a start of 10 and 13 moves,
    // indexes 10 and 11 are marked 1 and 2, and the third stone is left bare.
    for (std::size_t i = std::size_t(std::max(start, 0)); i + 1 < moves.size(); ++i)
        if (moves[i].point)
            marks.push_back({*moves[i].point, int(i) - start + 1});
    return marks;
}

bool GameController::canTrialUndo() const
{
    return session_.trialActive && int(state_.game->moves().size()) > session_.trialStart && !session_.aiThinking
           && !setup_.active;
}

QCoro::Task<> GameController::trialUndo()
{
    if (!canTrialUndo())
        co_return;
    QPointer<GameController> self(this);
    // The engine is taken first, so that its position and the game change together.
    const auto lease = co_await takeEngine();
    // Asked again because the trial may have ended, or the AI begun to think, while the engine was
    // awaited.
    if (!self || !canTrialUndo())
        co_return;
    GoGame &game = *state_.game;
    // Must be read before the take-back, as the belief is compared with the game as it stands.
    const bool engineInStep = engineReady() && belief().holdsGame(game);
    int count = 0;
    if (game.undo())
        ++count;
    if (mode_ == GameMode::vsAI) {
        // Against the AI, its answer and the human's move go together. The first undo removes the
        // answer, which leaves the AI to play, so one more follows; the loop stops at the trial's
        // start.
        while (int(game.moves().size()) > session_.trialStart && game.toPlay() != state_.humanColor && game.undo())
            ++count;
    }
    belief().gameUnknown();
    positionChanged(game.moves().empty() ? std::nullopt : game.moves().back().point);
    notifyListeners();
    if (mode_ != GameMode::vsAI || !engineInStep || count == 0)
        co_return;
    // The game may change again while the engine undoes its moves, so the position it will then
    // hold is copied now and recorded after the wait.
    const std::shared_ptr<GoGame> undoGame = state_.game;
    const std::vector<Move> held = game.moves();
    const int epoch = game.positionEpoch();
    const std::shared_ptr<GoEngine> eng = engine();
    engineMovesAway();
    co_await eng->undo(count);
    if (!self)
        co_return;
    markEngineHolds(undoGame, held, epoch);
}

QCoro::Task<> GameController::exitTrial()
{
    // Refused while the AI answers a trial move: its answer would land after the take-back.
    if (!session_.trialActive || session_.aiThinking)
        co_return;
    QPointer<GameController> self(this);
    GoGame &game = *state_.game;
    QStringList described;
    const auto &moves = game.moves();
    // The moves are described before the loop below takes them back, since the log names them
    // afterwards.
    for (std::size_t i = std::size_t(std::max(session_.trialStart, 0)); i < moves.size(); ++i)
        if (moves[i].point)
            described.append(colourChar(moves[i].color) + QLatin1Char(' ') + displayCoord(*moves[i].point, size_));
    const QString description = described.join(QStringLiteral("、"));
    bool undone = false;
    while (int(game.moves().size()) > session_.trialStart && game.canUndo() && game.undo())
        undone = true;
    if (undone)
        belief().gameUnknown();
    session_.trialActive = false;
    logEvent(QStringLiteral("退出试下，撤回了试的 ") + (description.isEmpty() ? QStringLiteral("着法") : description));
    positionChanged(std::nullopt);
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
    }
}
