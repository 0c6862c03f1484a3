// The game flow: new games, the two modes with one saved game each, the human's moves and their
// refusals, move confirmation, pass, undo, the endings, SGF export and import, stone labels and the
// board markers the coach's cards pin.

#include "controller/game_controller.h"

#include "controller/game_texts.h"
#include "services/config/app_paths.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

bool GameController::isOver() const
{
    return game->consecutivePasses() >= 2 || resignedColor.has_value() || judgeAccepted
           || (isRecord && recordResult.has_value());
}

bool GameController::isHumanTurn() const
{
    return mode == GameMode::freePlay || game->toPlay() == humanColor;
}

bool GameController::canUndo() const
{
    return game->canUndo() && !aiThinking && !(isRecord && recordResult.has_value());
}

void GameController::replaceGame(std::shared_ptr<GoGame> next)
{
    // A set-up under way edits the board of the game being replaced: a game that arrives meanwhile
    // (a new game, a loaded record or the other mode's game that was still waiting) cancels it first,
    // so the old game gets its own board back (it may be kept for the other mode) and the set-up's
    // backup never lands on the new one.
    if (setupMode)
        cancelSetup();
    game = std::move(next);
    ++gameGeneration;
    // The engine holds none of the new game until it is replayed there: counts kept from the old
    // game would pass for it as soon as its move count and epoch happen to match.
    engineSyncedMoves = -1;
    engineSyncedEpoch = -1;
}

void GameController::clearGameMarks()
{
    lastMove.reset();
    resignedColor.reset();
    judgeResult.reset();
    positionEval.reset();
    pendingMove.reset();
    judgeAccepted = false;
    pinnedSuggestions.clear();
    suggestions.clear();
    pinnedKey.reset();
}

QCoro::Task<> GameController::newGame(std::optional<int> newSize)
{
    QPointer<GameController> self(this);
    if (beforeGameChange) {
        co_await beforeGameChange();
        if (!self)
            co_return;
    }
    if (newSize)
        size = *newSize;
    isRecord = false;
    reviewOnly = false;
    recordResult.reset();
    invalidateAnalysis();
    clearEvents();
    ++gameGeneration; // an AI answer still under way belongs to the old game
    co_await resetBackground();
    if (!self)
        co_return;
    komi = 7.5;
    replaceGame(std::make_shared<GoGame>(size, komi));
    clearGameMarks();
    aiThinking = false;
    capturedByBlack = 0;
    capturedByWhite = 0;
    persistResume();
    if (afterNewGame)
        afterNewGame();
    notifyListeners();

    if (mode != GameMode::vsAI)
        co_return;
    const int generation = gameGeneration;
    if (engineReady()) {
        auto lease = co_await engineLease_.acquire();
        if (!self)
            co_return;
        if (generation == gameGeneration && engineReady()) {
            engineSyncedMoves = -1; // out of step until the engine confirms
            engineReviewPos = -1;
            auto e = engine;
            const auto fresh = game;
            const int epoch = fresh->positionEpoch(); // a set-up begun meanwhile changes it
            co_await e->newGame(fresh->size(), fresh->komi());
            if (!self)
                co_return;
            if (e == engine)
                markEngineHolds(fresh, {}, epoch);
        }
    } else {
        engineSyncedMoves = -1;
    }
    if (generation == gameGeneration && aiDue())
        co_await aiTurn();
}

bool GameController::aiDue() const
{
    return mode == GameMode::vsAI && !isOver() && !aiThinking && !setupMode && game->toPlay() != humanColor;
}

QCoro::Task<> GameController::setMode(GameMode next)
{
    QPointer<GameController> self(this);
    const bool wasStudy = studyMode;
    studyMode = false;
    if (!(next != mode || wasStudy) || setupMode)
        co_return;
    if (reviewing) {
        co_await exitReview();
        // Still reviewing: a review request runs, and leaving is refused until it ends.
        if (!self || reviewing)
            co_return;
    }
    if (next == GameMode::vsAI) {
        const bool ready = co_await ensureEngine();
        if (!self)
            co_return;
        if (!ready) {
            notifyListeners();
            co_return;
        }
    }
    // A set-up begun while this waited is cancelled before the game is put aside.
    if (setupMode)
        cancelSetup();
    if (!wasStudy)
        modeSnapshots[mode] = snapshot();
    if (auto it = modeSnapshots.find(next); it != modeSnapshots.end())
        restore(it->second);
    else
        blankGame();
    mode = next;
    engineSyncedMoves = -1;
    engineSyncedEpoch = -1;
    invalidateAnalysis();
    notifyListeners();

    if (mode == GameMode::vsAI) {
        const int generation = gameGeneration;
        co_await resyncEngine();
        if (!self)
            co_return;
        if (generation == gameGeneration && aiDue())
            co_await aiTurn();
        if (!self)
            co_return;
    }
    persistResume();
}

GameController::GameSnapshot GameController::snapshot() const
{
    return GameSnapshot{game,        humanColor,      lastMove,        resignedColor, judgeResult,
                        judgeAccepted, capturedByWhite, capturedByBlack, positionEval, pendingMove,
                        suggestions, pinnedSuggestions, pinnedKey,     cloudGameId,   isRecord,
                        reviewOnly,  recordResult};
}

void GameController::restore(const GameSnapshot &snap)
{
    replaceGame(snap.game);
    humanColor = snap.humanColor;
    lastMove = snap.lastMove;
    resignedColor = snap.resignedColor;
    judgeResult = snap.judgeResult;
    judgeAccepted = snap.judgeAccepted;
    capturedByWhite = snap.capturedByWhite;
    capturedByBlack = snap.capturedByBlack;
    positionEval = snap.positionEval;
    pendingMove = snap.pendingMove;
    suggestions = snap.suggestions;
    pinnedSuggestions = snap.pinnedSuggestions;
    pinnedKey = snap.pinnedKey;
    cloudGameId = snap.cloudGameId;
    isRecord = snap.isRecord;
    reviewOnly = snap.reviewOnly;
    recordResult = snap.recordResult;
    size = game->size();
    komi = game->komi();
}

void GameController::blankGame()
{
    replaceGame(std::make_shared<GoGame>(size, komi));
    humanColor = Stone::black;
    clearGameMarks();
    cloudGameId.reset();
    recordResult.reset();
    isRecord = false;
    reviewOnly = false;
    capturedByBlack = 0;
    capturedByWhite = 0;
}

QCoro::Task<> GameController::setHumanColor(Stone color)
{
    if (color == humanColor || aiThinking || color == Stone::empty)
        co_return;
    humanColor = color;
    co_await newGame();
}

QCoro::Task<> GameController::setRank(HumanRank next)
{
    QPointer<GameController> self(this);
    rank = next;
    if (engineReady()) {
        auto e = engine;
        HumanRank chosen = rank;
        co_await e->setRank(std::move(chosen));
        if (!self)
            co_return;
    }
    notifyListeners();
}

QCoro::Task<bool> GameController::humanPlay(Point point)
{
    QPointer<GameController> self(this);
    if (isOver() || aiThinking)
        co_return false;
    if (positionBusy) {
        toastMessage = QStringLiteral("AI 正在分析局面，稍等几秒再落子");
        notifyListeners();
        co_return false;
    }
    if (mode == GameMode::vsAI && game->toPlay() != humanColor) {
        // The AI is due but idle (its last attempt failed): ask it again.
        if (aiDue())
            co_await aiTurn();
        co_return false;
    }
    const Stone color = game->toPlay();
    const MoveResult result = game->playMove(point.x, point.y);
    if (!result.ok) {
        toastMessage = QString::fromStdString(result.message.value_or(std::string()));
        notifyListeners();
        co_return false;
    }
    recordMove(color, point, int(result.captured.size()));
    notifyListeners();
    if (mode == GameMode::vsAI && !isOver()) {
        co_await aiTurn();
        if (!self)
            co_return true;
    }
    co_return true;
}

void GameController::recordMove(Stone color, Point point, int capturedCount)
{
    lastMove = point;
    (color == Stone::black ? capturedByBlack : capturedByWhite) += capturedCount;
    positionEval.reset();
    suggestions.clear();
    if (!judgeAccepted)
        judgeResult.reset(); // a count that was not accepted belongs to the position before
    if (mode == GameMode::freePlay && engineReady())
        enqueueBackground(int(game->moves().size()));
    pinnedSuggestions.clear();
    pinnedKey.reset();
    if (onStonePlaced)
        onStonePlaced();
    persistResume();
}

QCoro::Task<> GameController::tapPoint(Point point)
{
    if (!confirmMove) {
        toastMessage.reset();
        co_await humanPlay(point);
        co_return;
    }
    if (isOver() || aiThinking)
        co_return;
    if (mode == GameMode::vsAI && game->toPlay() != humanColor) {
        if (aiDue())
            co_await aiTurn();
        co_return;
    }
    if (pendingMove && *pendingMove == point) {
        co_await commitPending();
        co_return;
    }
    pendingMove = point;
    toastMessage.reset();
    notifyListeners();
}

QCoro::Task<> GameController::commitPending()
{
    if (!pendingMove)
        co_return;
    const Point point = *std::exchange(pendingMove, std::nullopt);
    co_await humanPlay(point);
}

void GameController::setConfirmMove(bool on)
{
    confirmMove = on;
    pendingMove.reset();
    notifyListeners();
}

QCoro::Task<> GameController::pass()
{
    QPointer<GameController> self(this);
    if (isOver())
        co_return;
    if (mode == GameMode::vsAI && !isHumanTurn()) {
        if (aiDue())
            co_await aiTurn();
        co_return;
    }
    game->pass();
    lastMove.reset();
    if (!judgeAccepted)
        judgeResult.reset();
    positionEval.reset();
    suggestions.clear();
    persistResume();
    notifyListeners();
    if (!isOver() && mode == GameMode::vsAI)
        co_await aiTurn();
}

QCoro::Task<> GameController::undo()
{
    QPointer<GameController> self(this);
    if (!game->canUndo() || aiThinking)
        co_return;
    const auto undoGame = game;
    co_await preemptBackground();
    // A set-up begun meanwhile owns the board now: taking back would overwrite its stones.
    if (!self || game != undoGame || aiThinking || !game->canUndo() || setupMode)
        co_return;
    game->undo();
    if (mode == GameMode::vsAI && game->canUndo())
        game->undo();
    // An out-of-date count would let a later move of the same length pass for the engine's position.
    engineSyncedMoves = -1;
    lastMove.reset();
    positionEval.reset();
    suggestions.clear();
    // A final count belongs to the position it was made for.
    if (!judgeAccepted)
        judgeResult.reset();
    recomputeCaptured();
    persistResume();
    notifyListeners();
    if (mode == GameMode::vsAI && engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
    }
    // With only the AI's opening move to take back, the AI is to move again: it plays anew.
    if (game == undoGame && aiDue())
        co_await aiTurn();
}

void GameController::resign()
{
    if (isOver())
        return;
    resignedColor = mode == GameMode::vsAI ? humanColor : game->toPlay();
    pendingMove.reset();
    positionEval.reset();
    notifyListeners();
    persistResume();
}

void GameController::acceptJudge()
{
    if (!judgeResult || judgeAccepted)
        return;
    judgeAccepted = true;
    notifyListeners();
    persistResume();
}

void GameController::dismissJudge()
{
    if (judgeAccepted)
        return;
    judgeResult.reset();
    positionEval.reset();
    showTerritory = false;
    notifyListeners();
}

QString GameController::resultText() const
{
    // A loaded record's own result is the game's result.
    if (isRecord && recordResult)
        return *gametexts::prettyResult(recordResult);
    std::optional<double> lead;
    if (judgeResult)
        lead = judgeResult->blackLead;
    return gametexts::resultSentence(resignedColor, lead, score());
}

ScoreResult GameController::score() const
{
    return game->score();
}

QString GameController::exportSgf() const
{
    const auto [black, white] = playerNames();
    std::optional<std::string> result;
    if (isOver()) {
        // A finished loaded record keeps its own result.
        if (isRecord && recordResult) {
            result = recordResult->toStdString();
        } else {
            std::optional<double> lead;
            if (judgeResult)
                lead = judgeResult->blackLead;
            result = gametexts::sgfResult(resignedColor, lead, score()).toStdString();
        }
    }
    const QDate today = QDate::currentDate();
    const std::chrono::year_month_day date{std::chrono::year(today.year()),
                                           std::chrono::month(unsigned(today.month())),
                                           std::chrono::day(unsigned(today.day()))};
    return QString::fromStdString(toSgf(black.toStdString(), game->history(), game->setup(), size,
                                        white.toStdString(), komi, result, date));
}

QCoro::Task<> GameController::importSgf(QString text, std::optional<Stone> focus, bool onlyReview)
{
    QPointer<GameController> self(this);
    // Refused before anything changes: the board cannot hold this record.
    const SgfGame record = parseSgf(text.toStdString());
    if (auto reason = gametexts::unplayableRecordReason(record))
        throw SgfImportError(reason->toStdString());

    if (beforeGameChange) {
        co_await beforeGameChange();
        if (!self)
            co_return;
    }
    if (setupMode)
        cancelSetup();
    isRecord = true;
    reviewOnly = onlyReview;
    reviewFocus = focus;
    recordResult = record.result ? std::optional<QString>(QString::fromStdString(*record.result)) : std::nullopt;
    stopVariation();
    reviewTrialActive = false;
    reviewing = false;
    reviewGame.reset();
    reviewMoves.clear();
    reviewCursor = 0;
    invalidateAnalysis();
    reviewCandidates.clear();
    reviewFactsCache.clear();
    clearEvents();
    ++gameGeneration;
    co_await resetBackground();
    if (!self)
        co_return;
    size = record.size;
    komi = record.komi;
    rebuildGameFrom(record);
    logEvent(QStringLiteral("载入了一份棋谱（%1 手）").arg(record.moves.size()));
    const auto &moves = game->moves();
    lastMove = moves.empty() ? std::nullopt : moves.back().point;
    resignedColor.reset();
    judgeResult.reset();
    positionEval.reset();
    pendingMove.reset();
    pinnedKey.reset();
    judgeAccepted = false;
    aiThinking = false;
    pinnedSuggestions.clear();
    suggestions.clear();
    recomputeCaptured();
    notifyListeners();
    if (mode != GameMode::vsAI)
        co_return;
    const int generation = gameGeneration;
    if (engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
    }
    // A record opened to play on, with the AI to move: the AI plays. One opened for review waits.
    if (!reviewOnly && generation == gameGeneration && aiDue())
        co_await aiTurn();
}

void GameController::rebuildGameFrom(const SgfGame &record)
{
    replaceGame(std::make_shared<GoGame>(gametexts::replayRecord(record, size, komi)));
}

void GameController::recomputeCaptured()
{
    std::tie(capturedByBlack, capturedByWhite) = gametexts::capturedCounts(game->moves());
}

void GameController::logEvent(QString text)
{
    if (events.size() >= 15)
        events.erase(events.begin(), events.begin() + (events.size() - 14));
    events.push_back({int(game->moves().size()), std::move(text)});
}

void GameController::clearEvents()
{
    events.clear();
}

QCoro::Task<> GameController::discardForUserSwitch()
{
    QPointer<GameController> self(this);
    isRecord = false;
    invalidateAnalysis();
    stopVariation();
    reviewTrialActive = false;
    reviewing = false;
    reviewGame.reset();
    reviewMoves.clear();
    reviewCandidates.clear();
    reviewFactsCache.clear();
    analyses.clear();
    reviewCursor = 0;
    analysing = false;
    // The next user sees nothing of the last one's games.
    modeSnapshots.clear();
    clearEvents();
    replaceGame(std::make_shared<GoGame>(size, komi));
    clearGameMarks();
    cloudGameId.reset();
    aiThinking = false;
    capturedByBlack = 0;
    capturedByWhite = 0;
    notifyListeners();
    if (mode == GameMode::vsAI && engineReady())
        co_await resyncEngine();
}

QCoro::Task<> GameController::setStoneLabelMode(StoneLabelMode next)
{
    if (next == stoneLabelMode)
        co_return;
    stoneLabelMode = next;
    notifyListeners();
    try {
        QString name = QStringLiteral("stone_labels");
        const QString path = co_await AppPaths::file(std::move(name));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        file.write(nameOf(next).toUtf8());
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("棋子标注偏好落盘失败：") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> GameController::loadStoneLabelMode()
{
    QPointer<GameController> self(this);
    try {
        QString name = QStringLiteral("stone_labels");
        const QString path = co_await AppPaths::file(std::move(name));
        if (!self)
            co_return;
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return;
        stoneLabelMode = gametexts::stoneLabelModeFromText(QString::fromUtf8(file.readAll()));
        notifyListeners();
    } catch (...) {
        // An unreadable preference leaves the labels off.
    }
}

std::vector<LabelMark> GameController::stoneLabels(const std::unordered_set<Point> &exclude) const
{
    if (stoneLabelMode == StoneLabelMode::none)
        return {};
    if (reviewing && !reviewGame)
        return {};
    const GoBoard &board = reviewing ? reviewGame->board() : game->board();
    if (stoneLabelMode == StoneLabelMode::coordinate)
        return gametexts::coordinateLabels(board, exclude);
    if (reviewing) {
        const std::size_t count = std::size_t(std::max(0, reviewTrialActive ? reviewTrialStart : reviewCursor));
        return gametexts::moveNumberLabels(board, reviewMoves, count, exclude);
    }
    const auto &moves = game->moves();
    const std::size_t count = trialActive ? std::size_t(std::max(0, trialStart)) : moves.size();
    return gametexts::moveNumberLabels(board, moves, count, exclude);
}

void GameController::toggleTerritory()
{
    showTerritory = !showTerritory;
    notifyListeners();
}

void GameController::pinSuggestions(int key, std::vector<PinnedSuggestion> marks)
{
    if (pinnedKey && *pinnedKey == key) {
        pinnedSuggestions.clear();
        pinnedKey.reset();
    } else {
        pinnedSuggestions = std::move(marks);
        pinnedKey = key;
    }
    notifyListeners();
}

void GameController::clearPinnedSuggestions()
{
    if (!pinnedKey)
        return;
    pinnedSuggestions.clear();
    pinnedKey.reset();
    notifyListeners();
}

void GameController::restoreSuggestions(const std::vector<SuggestionItem> &items)
{
    suggestions.clear();
    for (const SuggestionItem &item : items) {
        MoveSuggestion s;
        s.point = item.point;
        s.order = item.order;
        s.pv = item.pv;
        suggestions.push_back(std::move(s));
    }
    notifyListeners();
}
