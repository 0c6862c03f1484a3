// Set-up, study (problem) mode and trial play on the main game.
#include "controller/game_controller.h"

#include "core/go_game.h"
#include "toolkit/tasks.h"

#include <QPointer>

namespace {

constexpr std::size_t setupUndoLimit = 60;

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
    if (setupMode)
        return;
    setupMode = true;
    setupBrush = Stone::black;
    setupBackupBoard = game->board().clone();
    game->clearBoardForSetup();
    setupBackupLastMove = state_.lastMove;
    state_.lastMove.reset();
    setupUndo.clear();
    state_.suggestions.clear();
    state_.pinnedSuggestions.clear();
    state_.pinnedKey.reset();
    state_.positionEval.reset();
    showTerritory = false;
    notifyListeners();
}

void GameController::setSetupBrush(Stone colour)
{
    if (!setupMode || colour == setupBrush)
        return;
    setupBrush = colour;
    notifyListeners();
}

void GameController::setupStoneAt(int x, int y)
{
    // A point off the board is no edit at all (a stray tap on the frame).
    if (!setupMode || x < 0 || y < 0 || x >= game->size() || y >= game->size())
        return;
    const Stone current = game->board().stoneAt(x, y);
    const Stone target = current == setupBrush ? Stone::empty : setupBrush;
    if (current == target)
        return;
    pushSetupUndo();
    game->setupStone(x, y, target);
    if (target != Stone::empty && onStonePlaced)
        onStonePlaced();
    notifyListeners();
}

void GameController::pushSetupUndo()
{
    if (setupUndo.size() >= setupUndoLimit)
        setupUndo.erase(setupUndo.begin(), setupUndo.end() - (setupUndoLimit - 1));
    setupUndo.push_back(game->board().clone());
}

bool GameController::canUndoSetup() const
{
    return setupMode && !setupUndo.empty();
}

void GameController::undoSetup()
{
    if (!canUndoSetup())
        return;
    GoBoard previous = std::move(setupUndo.back());
    setupUndo.pop_back();
    game->board().copyFrom(previous);
    game->bumpPositionEpoch();
    notifyListeners();
}

void GameController::clearSetupBoard()
{
    if (!setupMode || game->board().stoneCount() == 0)
        return;
    pushSetupUndo();
    game->clearBoardForSetup();
    notifyListeners();
}

void GameController::cancelSetup()
{
    if (!setupMode)
        return;
    if (setupBackupBoard) {
        game->board().copyFrom(*setupBackupBoard);
        game->bumpPositionEpoch();
    }
    setupBackupBoard.reset();
    setupUndo.clear();
    state_.lastMove = std::exchange(setupBackupLastMove, std::nullopt);
    setupMode = false;
    notifyListeners();
}

QCoro::Task<std::vector<Point>> GameController::commitSetup(Stone side)
{
    // A second press while the first commit still waits (upload hook, engine) does nothing.
    if (!setupMode || committingSetup_)
        co_return std::vector<Point>{};
    committingSetup_ = true;
    QPointer<GameController> self(this);
    std::vector<Point> removed;
    std::exception_ptr failure;
    try {
        removed = co_await placeSetupPosition(side);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        committingSetup_ = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return removed;
}

QCoro::Task<std::vector<Point>> GameController::placeSetupPosition(Stone side)
{
    QPointer<GameController> self(this);
    if (!game->moves().empty() && beforeGameChange) {
        co_await beforeGameChange();
        if (!self || !setupMode)
            co_return std::vector<Point>{};
    }
    std::vector<Point> removed = game->commitSetup(side);
    setupBackupBoard.reset();
    setupBackupLastMove.reset();
    setupUndo.clear();
    setupMode = false;
    // The set-up position begins a game of its own.
    replaceState(GameState::played(game, side));
    invalidateAnalysis();
    notifyListeners();
    if (mode == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return removed;
    }
    persistResume();
    co_return removed;
}

std::optional<std::vector<MoveNumberMark>> GameController::setupMoveNumbers() const
{
    if (!game->hasSetup())
        return std::nullopt;
    const auto &moves = game->moves();
    std::vector<MoveNumberMark> marks;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!moves[i].point)
            continue;
        const Point p = *moves[i].point;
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
    if (studyMode && setupMode)
        co_return;
    QPointer<GameController> self(this);
    if (mode != GameMode::freePlay) {
        co_await setMode(GameMode::freePlay);
        if (!self)
            co_return;
    }
    studyMode = true;
    enterSetup();
}

void GameController::studyNextProblem()
{
    if (studyMode)
        enterSetup();
}

void GameController::restartProblem()
{
    if (!game->hasSetup())
        return;
    game->resetToSetup();
    state_.lastMove.reset();
    state_.resignedColor.reset();
    state_.judgeResult.reset();
    state_.pendingMove.reset();
    state_.judgeAccepted = false;
    aiThinking = false;
    recomputeCaptured();
    ++gameGeneration;
    invalidateAnalysis();
    persistResume();
    notifyListeners();
}

QCoro::Task<> GameController::startTrial(Point point)
{
    if (trialActive || aiThinking)
        co_return;
    stopVariation();
    trialStart = int(game->moves().size());
    trialActive = true;
    logEvent(QStringLiteral("开始试下，第一手 ") + displayCoord(point, size));
    notifyListeners();
    co_await humanPlay(point);
}

std::vector<MoveNumberMark> GameController::trialMoves() const
{
    std::vector<MoveNumberMark> marks;
    if (!trialActive)
        return marks;
    const auto &moves = game->moves();
    for (std::size_t i = std::size_t(std::max(trialStart, 0)); i + 1 < moves.size(); ++i)
        if (moves[i].point)
            marks.push_back({*moves[i].point, int(i) - trialStart + 1});
    return marks;
}

bool GameController::canTrialUndo() const
{
    return trialActive && int(game->moves().size()) > trialStart && !aiThinking && !setupMode;
}

QCoro::Task<> GameController::trialUndo()
{
    if (!canTrialUndo())
        co_return;
    QPointer<GameController> self(this);
    // The engine is taken first, so that its position and the game change together.
    const auto lease = co_await takeEngine();
    if (!self || !canTrialUndo())
        co_return;
    const bool engineInStep = engineReady() && belief_.holdsGame(*game);
    int count = 0;
    if (game->undo())
        ++count;
    if (mode == GameMode::vsAI) {
        while (int(game->moves().size()) > trialStart && game->toPlay() != humanColor && game->undo())
            ++count;
    }
    belief_.gameUnknown();
    const auto &moves = game->moves();
    state_.lastMove = moves.empty() ? std::nullopt : moves.back().point;
    state_.positionEval.reset();
    state_.pendingMove.reset();
    state_.suggestions.clear();
    recomputeCaptured();
    notifyListeners();
    if (mode != GameMode::vsAI || !engineInStep || count == 0)
        co_return;
    const std::shared_ptr<GoGame> undoGame = game;
    const std::vector<Move> held = game->moves();
    const int epoch = game->positionEpoch();
    const std::shared_ptr<GoEngine> eng = engine;
    engineMovesAway();
    co_await eng->undo(count);
    if (!self)
        co_return;
    markEngineHolds(undoGame, held, epoch);
}

QCoro::Task<> GameController::exitTrial()
{
    // Refused while the AI answers a trial move: its answer would land after the take-back.
    if (!trialActive || aiThinking)
        co_return;
    QPointer<GameController> self(this);
    QStringList described;
    const auto &moves = game->moves();
    for (std::size_t i = std::size_t(std::max(trialStart, 0)); i < moves.size(); ++i)
        if (moves[i].point)
            described.append(colourChar(moves[i].color) + QLatin1Char(' ') + displayCoord(*moves[i].point, size));
    const QString description = described.join(QStringLiteral("、"));
    bool undone = false;
    while (int(game->moves().size()) > trialStart && game->canUndo() && game->undo())
        undone = true;
    if (undone)
        belief_.gameUnknown();
    trialActive = false;
    logEvent(QStringLiteral("退出试下，撤回了试的 ") + (description.isEmpty() ? QStringLiteral("着法") : description));
    state_.lastMove.reset();
    state_.positionEval.reset();
    state_.pendingMove.reset();
    state_.suggestions.clear();
    recomputeCaptured();
    notifyListeners();
    if (mode == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
    }
}
