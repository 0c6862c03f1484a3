// The game flow: new games, the two modes with one saved game each, the human's moves and their
// refusals, move confirmation, pass, undo, the endings, SGF export and import, stone labels and the
// board markers the coach's cards pin.

#include "controller/game_controller.h"

#include "controller/game_texts.h"
#include "services/config/preference_file.h"
#include "toolkit/worker_task.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDebug>
#include <QUuid>

bool GameController::isOver() const
{
    return game->consecutivePasses() >= 2 || state_.resignedColor.has_value() || state_.judgeAccepted
           || (state_.isRecord && state_.recordResult.has_value());
}

bool GameController::isHumanTurn() const
{
    return mode == GameMode::freePlay || game->toPlay() == humanColor;
}

bool GameController::canUndo() const
{
    return game->canUndo() && !aiThinking && !(state_.isRecord && state_.recordResult.has_value());
}

void GameController::replaceState(GameState next)
{
    // A set-up under way edits the board of the game being replaced: a game that arrives meanwhile
    // (a new game, a loaded record or the other mode's game that was still waiting) cancels it first,
    // so the old game gets its own board back (it may be kept for the other mode) and the set-up's
    // backup never lands on the new one.
    if (setupMode)
        cancelSetup();
    leaveAiTurn();
    state_ = std::move(next);
    size = game->size();
    komi = game->komi();
    ++gameGeneration;
    // The engine holds none of the new game until it is replayed there: counts kept from the old
    // game would pass for it as soon as its move count and epoch happen to match.
    belief_.gameUnknown();
}

QCoro::Task<> GameController::newGame(std::optional<int> newSize)
{
    return beginGame(newSize, std::nullopt);
}

QCoro::Task<> GameController::beginGame(std::optional<int> newSize, std::optional<Stone> human)
{
    QPointer<GameController> self(this);
    // The game about to be replaced is handed over (saved, uploaded) as it was played.
    if (beforeGameChange) {
        co_await beforeGameChange();
        if (!self)
            co_return;
    }
    if (newSize)
        size = *newSize;
    invalidateAnalysis();
    clearEvents();
    ++gameGeneration;  // an AI answer still under way belongs to the old game
    co_await resetBackground();
    if (!self)
        co_return;
    komi = 7.5;
    replaceState(GameState::fresh(size, komi, human.value_or(humanColor)));
    aiThinking = false;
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
            belief_.gameUnknown();  // out of step until the engine confirms
            belief_.reviewUnknown();
            auto e = engine;
            const auto fresh = game;
            const int epoch = fresh->positionEpoch();  // a set-up begun meanwhile changes it
            co_await e->newGame(fresh->size(), fresh->komi());
            if (!self)
                co_return;
            if (e == engine)
                markEngineHolds(fresh, {}, epoch);
        }
    } else {
        belief_.gameUnknown();
    }
    if (generation == gameGeneration && aiDue())
        co_await aiTurn();
}

QString GameController::ensureRecordKey()
{
    if (!state_.recordKey)
        state_.recordKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return *state_.recordKey;
}

void GameController::setCloudRecord(const GoGame *game, std::optional<qint64> id, bool uploaded)
{
    if (!game)
        return;
    GameState *holder = state_.game.get() == game ? &state_ : nullptr;
    for (auto &entry : modeSnapshots)
        if (!holder && entry.second.game.get() == game)
            holder = &entry.second;
    if (!holder)
        return;
    holder->cloudGameId = id;
    holder->cloudUploaded = uploaded;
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
    if (review_.reviewing) {
        co_await exitReview();
        // Still reviewing: a review request runs, and leaving is refused until it ends.
        if (!self || review_.reviewing)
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
        modeSnapshots[mode] = state_;
    if (auto it = modeSnapshots.find(next); it != modeSnapshots.end())
        replaceState(it->second);
    else
        replaceState(GameState::fresh(size, komi));
    mode = next;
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

QCoro::Task<> GameController::setHumanColor(Stone color)
{
    if (color == humanColor || color == Stone::empty)
        co_return;
    // The colour belongs to the new game: the abandoned one is handed over with its own.
    co_await beginGame(std::nullopt, color);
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
        if (e == engine)
            rankSupport = e->rankSupport();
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
    state_.lastMove = point;
    (color == Stone::black ? state_.capturedByBlack : state_.capturedByWhite) += capturedCount;
    state_.positionEval.reset();
    state_.suggestions.clear();
    if (!state_.judgeAccepted)
        state_.judgeResult.reset();  // a count that was not accepted belongs to the position before
    if (mode == GameMode::freePlay && engineReady())
        enqueueBackground(int(game->moves().size()));
    state_.pinnedSuggestions.clear();
    state_.pinnedKey.reset();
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
    if (state_.pendingMove && *state_.pendingMove == point) {
        co_await commitPending();
        co_return;
    }
    state_.pendingMove = point;
    toastMessage.reset();
    notifyListeners();
}

QCoro::Task<> GameController::commitPending()
{
    if (!state_.pendingMove)
        co_return;
    const Point point = *std::exchange(state_.pendingMove, std::nullopt);
    co_await humanPlay(point);
}

void GameController::setConfirmMove(bool on)
{
    confirmMove = on;
    state_.pendingMove.reset();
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
    state_.lastMove.reset();
    if (!state_.judgeAccepted)
        state_.judgeResult.reset();
    state_.positionEval.reset();
    state_.suggestions.clear();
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
    belief_.gameUnknown();
    state_.lastMove.reset();
    state_.positionEval.reset();
    state_.suggestions.clear();
    // A final count belongs to the position it was made for.
    if (!state_.judgeAccepted)
        state_.judgeResult.reset();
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
    state_.resignedColor = mode == GameMode::vsAI ? humanColor : game->toPlay();
    state_.pendingMove.reset();
    state_.positionEval.reset();
    notifyListeners();
    persistResume();
}

void GameController::acceptJudge()
{
    if (!state_.judgeResult || state_.judgeAccepted)
        return;
    state_.judgeAccepted = true;
    notifyListeners();
    persistResume();
}

void GameController::dismissJudge()
{
    if (state_.judgeAccepted)
        return;
    state_.judgeResult.reset();
    state_.positionEval.reset();
    showTerritory = false;
    notifyListeners();
}

QString GameController::resultText() const
{
    // A loaded record's own result is the game's result.
    if (isRecord && recordResult)
        return *gametexts::prettyResult(recordResult);
    std::optional<double> lead;
    if (state_.judgeResult)
        lead = state_.judgeResult->blackLead;
    return gametexts::resultSentence(state_.resignedColor, lead, score());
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
    const std::chrono::year_month_day date{std::chrono::year(today.year()), std::chrono::month(unsigned(today.month())),
                                           std::chrono::day(unsigned(today.day()))};
    return QString::fromStdString(toSgf(black.toStdString(), game->history(), game->setup(), size, white.toStdString(),
                                        komi, result, date));
}

QCoro::Task<> GameController::importSgf(QString text, std::optional<Stone> focus, bool onlyReview)
{
    QPointer<GameController> self(this);
    // A record from the backend may be long: it is parsed off the UI thread, like a file.
    auto parse = [text = std::move(text)] { return parseSgf(text.toStdString()); };
    SgfGame record = co_await toolkit::onWorker(std::move(parse));
    if (!self)
        co_return;
    co_await importRecord(std::move(record), focus, onlyReview);
}

QCoro::Task<> GameController::importRecord(SgfGame record, std::optional<Stone> focus, bool onlyReview)
{
    QPointer<GameController> self(this);
    // Refused before anything changes: the board cannot hold this record.
    if (auto reason = gametexts::unplayableRecordReason(record))
        throw SgfImportError(reason->toStdString());

    if (beforeGameChange) {
        co_await beforeGameChange();
        if (!self)
            co_return;
    }
    if (setupMode)
        cancelSetup();
    leaveReviewState();
    invalidateAnalysis();
    clearEvents();
    ++gameGeneration;
    co_await resetBackground();
    if (!self)
        co_return;
    GameState next =
        GameState::played(std::make_shared<GoGame>(gametexts::replayRecord(record, record.size, record.komi)),
                          humanColor);
    next.isRecord = true;
    next.reviewOnly = onlyReview;
    next.reviewFocus = focus;
    if (record.result)
        next.recordResult = QString::fromStdString(*record.result);
    replaceState(std::move(next));
    aiThinking = false;
    logEvent(QStringLiteral("载入了一份棋谱（%1 手）").arg(record.moves.size()));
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
    if (!state_.reviewOnly && generation == gameGeneration && aiDue())
        co_await aiTurn();
}

void GameController::recomputeCaptured()
{
    std::tie(state_.capturedByBlack, state_.capturedByWhite) = gametexts::capturedCounts(game->moves());
}

void GameController::leaveReviewState()
{
    stopVariation();
    review_ = ReviewState{};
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
    invalidateAnalysis();
    leaveReviewState();
    // The next user sees nothing of the last one's games.
    modeSnapshots.clear();
    clearEvents();
    replaceState(GameState::fresh(size, komi, humanColor));
    aiThinking = false;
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
        QString text = nameOf(next);
        co_await preference_file::write(std::move(name), std::move(text));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("棋子标注偏好落盘失败：") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> GameController::loadStoneLabelMode()
{
    QPointer<GameController> self(this);
    try {
        QString name = QStringLiteral("stone_labels");
        const std::optional<QString> text = co_await preference_file::read(std::move(name));
        if (!self || !text)
            co_return;
        stoneLabelMode = gametexts::stoneLabelModeFromText(*text);
        notifyListeners();
    } catch (...) {
        // An unreadable preference leaves the labels off.
    }
}

std::vector<LabelMark> GameController::stoneLabels(const std::unordered_set<Point> &exclude) const
{
    if (stoneLabelMode == StoneLabelMode::none)
        return {};
    if (review_.reviewing && !review_.board)
        return {};
    const GoBoard &board = review_.reviewing ? review_.board->board() : game->board();
    if (stoneLabelMode == StoneLabelMode::coordinate)
        return gametexts::coordinateLabels(board, exclude);
    if (review_.reviewing) {
        const std::size_t count = std::size_t(std::max(0, review_.trialActive ? review_.trialStart : review_.cursor));
        return gametexts::moveNumberLabels(board, review_.moves, count, exclude);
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
    if (state_.pinnedKey && *state_.pinnedKey == key) {
        state_.pinnedSuggestions.clear();
        state_.pinnedKey.reset();
    } else {
        state_.pinnedSuggestions = std::move(marks);
        state_.pinnedKey = key;
    }
    notifyListeners();
}

void GameController::clearPinnedSuggestions()
{
    if (!state_.pinnedKey)
        return;
    state_.pinnedSuggestions.clear();
    state_.pinnedKey.reset();
    notifyListeners();
}

void GameController::restoreSuggestions(const std::vector<SuggestionItem> &items)
{
    state_.suggestions.clear();
    for (const SuggestionItem &item : items) {
        MoveSuggestion s;
        s.point = item.point;
        s.order = item.order;
        s.pv = item.pv;
        state_.suggestions.push_back(std::move(s));
    }
    notifyListeners();
}
