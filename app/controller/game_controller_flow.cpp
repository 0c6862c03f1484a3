// The game flow: new games, the two modes with one saved game each, the human's moves and their
// refusals, move confirmation, pass, undo, the endings, SGF export and import, stone labels and the
// board markers the coach's cards pin.

#include "controller/game_controller.h"

#include "controller/engine_driver.h"

#include "controller/game_texts.h"
#include "controller/review_board.h"
#include "services/config/preference_file.h"
#include "toolkit/tasks.h"
#include "toolkit/worker_task.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDebug>
#include <QUuid>

bool GameController::isOver() const
{
    return state_.game->consecutivePasses() >= 2 || state_.resignedColor.has_value() || judgeAccepted()
           || (state_.isRecord && state_.recordResult.has_value());
}

bool GameController::isHumanTurn() const
{
    return mode_ == GameMode::freePlay || state_.game->toPlay() == state_.humanColor;
}

bool GameController::resultFixed() const
{
    return state_.resignedColor.has_value() || judgeAccepted() || (state_.isRecord && state_.recordResult.has_value());
}

bool GameController::canUndo() const
{
    return state_.game->canUndo() && !session_.aiThinking && !resultFixed();
}

QCoro::Task<> GameController::newGame(std::optional<int> newSize)
{
    return beginGame(newSize, std::nullopt);
}

QCoro::Task<> GameController::beginGame(std::optional<int> newSize, std::optional<Stone> human)
{
    QPointer<GameController> self(this);
    // The game about to be replaced is handed over (saved, uploaded) as it was played.
    if (hooks_.beforeGameChange) {
        co_await hooks_.beforeGameChange();
        if (!self)
            co_return;
    }
    if (newSize)
        size_ = *newSize;
    // An AI answer still under way belongs to the old game, and so does a background job: it is
    // interrupted but not waited for, so the new board shows at once however long the engine takes
    // to let the job go; the engine takes the new game after it (the lease).
    gameGeneration_.advance();
    toolkit::startDetached(preemptBackground(), "后台分析让位");
    replaceGame(GameState::fresh(size_, kDefaultKomi, human.value_or(state_.humanColor)));
    persistResume();
    if (hooks_.afterNewGame)
        hooks_.afterNewGame();
    notifyListeners();

    if (mode_ != GameMode::vsAI)
        co_return;
    const toolkit::Generation::Token generation = gameGeneration_.take();
    if (engineReady()) {
        const std::function<QCoro::Task<>()> step = [this, self, generation]() -> QCoro::Task<> {
            auto lease = co_await driver_->lease().acquire();
            if (!self || generation.stale() || !engineReady())
                co_return;
            belief().gameUnknown();  // out of step until the engine confirms
            belief().reviewUnknown();
            auto e = engine();
            const auto fresh = state_.game;
            const int epoch = fresh->positionEpoch();  // a set-up begun meanwhile changes it
            co_await e->newGame(fresh->size(), fresh->komi());
            if (self && e == engine())
                markEngineHolds(fresh, {}, epoch);
        };
        // The new game is on the board; the engine that could not take it says so, and the AI's
        // turn follows only an engine that took it.
        if (!co_await runEngineStep(step, QStringLiteral("开新局")))
            co_return;
    } else {
        belief().gameUnknown();
    }
    if (!generation.stale() && aiDue())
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
    for (auto &entry : modeSnapshots_)
        if (!holder && entry.second.game.get() == game)
            holder = &entry.second;
    if (!holder)
        return;
    holder->cloudGameId = id;
    holder->cloudUploaded = uploaded;
}

bool GameController::aiDue() const
{
    return mode_ == GameMode::vsAI && !isOver() && !session_.aiThinking && !setup_.active
           && state_.game->toPlay() != state_.humanColor;
}

QCoro::Task<> GameController::setMode(GameMode next)
{
    QPointer<GameController> self(this);
    modeChoices_.advance();
    const toolkit::Generation::Token choice = modeChoices_.take();
    const bool wasStudy = studyMode_;
    studyMode_ = false;
    if (!(next != mode_ || wasStudy) || setup_.active)
        co_return;
    if (review_->state().reviewing) {
        co_await exitReview();
        // Still reviewing: a review request runs, and leaving is refused until it ends.
        if (!self || review_->state().reviewing)
            co_return;
    }
    if (next == GameMode::vsAI) {
        const bool goOn = co_await startEngineForSwitch(choice);
        if (!self || !goOn)
            co_return;
    }
    switchGameTo(next, wasStudy);
    if (mode_ == GameMode::vsAI) {
        co_await resumeAiPlay(QStringLiteral("切换到 AI 对弈"));
        if (!self)
            co_return;
    }
    persistResume();
}

QCoro::Task<bool> GameController::startEngineForSwitch(toolkit::Generation::Token choice)
{
    QPointer<GameController> self(this);
    const bool ready = co_await driver_->ensure();
    if (!self)
        co_return false;
    // The player chose another mode (or study) while the engine started: that choice stands,
    // and the failed start of the switch it replaced is not that mode's error.
    if (choice.stale()) {
        if (!ready && mode_ != GameMode::vsAI && errorMessage_) {
            errorMessage_.reset();
            notifyListeners();
        }
        co_return false;
    }
    if (!ready)
        notifyListeners();
    co_return ready;
}

void GameController::switchGameTo(GameMode next, bool wasStudy)
{
    // A set-up begun while this waited is cancelled before the game is put aside.
    if (setup_.active)
        cancelSetup();
    if (!wasStudy)
        modeSnapshots_[mode_] = state_;
    if (auto it = modeSnapshots_.find(next); it != modeSnapshots_.end())
        replaceGame(it->second);
    else
        replaceGame(GameState::fresh(size_, komi_));
    mode_ = next;
    // What went wrong in the mode left (an engine that could not start) is no longer so: coming
    // back to vsAI starts the engine again and says anew what stops it.
    if (next != GameMode::vsAI)
        errorMessage_.reset();
    notifyListeners();
}

QCoro::Task<> GameController::resumeAiPlay(QString what)
{
    QPointer<GameController> self(this);
    const toolkit::Generation::Token generation = gameGeneration_.take();
    const std::function<QCoro::Task<>()> step = [this] { return resyncEngine(); };
    const bool inStep = co_await runEngineStep(step, std::move(what));
    if (!self)
        co_return;
    if (inStep && !generation.stale() && aiDue())
        co_await aiTurn();
}

QCoro::Task<> GameController::setHumanColor(Stone color)
{
    if (color == state_.humanColor || color == Stone::empty)
        co_return;
    // The colour belongs to the new game: the abandoned one is handed over with its own.
    co_await beginGame(std::nullopt, color);
}

QCoro::Task<> GameController::setRank(HumanRank next)
{
    QPointer<GameController> self(this);
    rank_ = next;
    if (engineReady()) {
        // A restarted engine takes the rank chosen at its start.
        const std::function<QCoro::Task<>()> step = [e = engine(), chosen = rank_]() -> QCoro::Task<> {
            // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
            HumanRank rank = chosen;
            co_await e->setRank(std::move(rank));
        };
        if (!co_await runEngineStep(step, QStringLiteral("换段位")))
            co_return;
        if (engine())
            rankSupport_ = engine()->rankSupport();
    }
    notifyListeners();
}

QCoro::Task<bool> GameController::humanPlay(Point point)
{
    QPointer<GameController> self(this);
    if (isOver() || session_.aiThinking)
        co_return false;
    if (positionBusy_) {
        toastMessage_ = QStringLiteral("AI 正在分析局面，稍等几秒再落子");
        notifyListeners();
        co_return false;
    }
    if (mode_ == GameMode::vsAI && state_.game->toPlay() != state_.humanColor) {
        // The AI is due but idle (its last attempt failed): ask it again.
        if (aiDue())
            co_await aiTurn();
        co_return false;
    }
    const MoveResult result = state_.game->playMove(point.x, point.y);
    if (!result.ok) {
        toastMessage_ = QString::fromStdString(result.message.value_or(std::string()));
        notifyListeners();
        co_return false;
    }
    recordMove(point);
    notifyListeners();
    if (mode_ == GameMode::vsAI && !isOver()) {
        co_await aiTurn();
        if (!self)
            co_return true;
    }
    co_return true;
}

void GameController::recordMove(Point point)
{
    positionChanged(point);
    if (mode_ == GameMode::freePlay && engineReady())
        enqueueBackground(int(state_.game->moves().size()));
    if (hooks_.onStonePlaced)
        hooks_.onStonePlaced();
    persistResume();
}

QCoro::Task<> GameController::tapPoint(Point point)
{
    if (!confirmMove_) {
        toastMessage_.reset();
        co_await humanPlay(point);
        co_return;
    }
    if (isOver() || session_.aiThinking)
        co_return;
    if (mode_ == GameMode::vsAI && state_.game->toPlay() != state_.humanColor) {
        if (aiDue())
            co_await aiTurn();
        co_return;
    }
    if (state_.position.pendingMove && *state_.position.pendingMove == point) {
        co_await commitPending();
        co_return;
    }
    state_.position.pendingMove = point;
    toastMessage_.reset();
    notifyListeners();
}

QCoro::Task<> GameController::commitPending()
{
    if (!state_.position.pendingMove)
        co_return;
    const Point point = *std::exchange(state_.position.pendingMove, std::nullopt);
    co_await humanPlay(point);
}

void GameController::setConfirmMove(bool on)
{
    confirmMove_ = on;
    state_.position.pendingMove.reset();
    notifyListeners();
}

QCoro::Task<> GameController::pass()
{
    QPointer<GameController> self(this);
    if (isOver())
        co_return;
    if (mode_ == GameMode::vsAI && !isHumanTurn()) {
        if (aiDue())
            co_await aiTurn();
        co_return;
    }
    state_.game->pass();
    positionChanged(std::nullopt);
    persistResume();
    notifyListeners();
    if (!isOver() && mode_ == GameMode::vsAI)
        co_await aiTurn();
}

QCoro::Task<> GameController::undo()
{
    QPointer<GameController> self(this);
    if (!canUndo())
        co_return;
    const auto undoGame = state_.game;
    co_await preemptBackground();
    // A set-up begun meanwhile owns the board now: taking back would overwrite its stones.
    if (!self || state_.game != undoGame || !canUndo() || setup_.active)
        co_return;
    state_.game->undo();
    if (mode_ == GameMode::vsAI && state_.game->canUndo())
        state_.game->undo();
    // An out-of-date count would let a later move of the same length pass for the engine's position.
    belief().gameUnknown();
    positionChanged(std::nullopt);
    persistResume();
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady()) {
        const std::function<QCoro::Task<>()> step = [this] { return resyncEngine(); };
        if (!co_await runEngineStep(step, QStringLiteral("悔棋")))
            co_return;
    }
    // With only the AI's opening move to take back, the AI is to move again: it plays anew.
    if (state_.game == undoGame && aiDue())
        co_await aiTurn();
}

void GameController::resign()
{
    if (isOver())
        return;
    state_.resignedColor = mode_ == GameMode::vsAI ? state_.humanColor : state_.game->toPlay();
    state_.position.pendingMove.reset();
    state_.position.positionEval.reset();
    notifyListeners();
    persistResume();
}

void GameController::acceptJudge()
{
    if (!state_.position.judgement || judgeAccepted())
        return;
    state_.acceptedJudgement = std::exchange(state_.position.judgement, std::nullopt);
    notifyListeners();
    persistResume();
}

void GameController::dismissJudge()
{
    if (judgeAccepted())
        return;
    state_.position.judgement.reset();
    state_.position.positionEval.reset();
    showTerritory_ = false;
    notifyListeners();
}

QString GameController::resultText() const
{
    // A loaded record's own result is the game's result.
    if (state_.isRecord && state_.recordResult)
        return *game_texts::prettyResult(state_.recordResult);
    const std::optional<BoardEval> &judged = judgeResult();
    return game_texts::resultSentence(state_.resignedColor,
                                      judged ? std::optional<double>(judged->blackLead) : std::nullopt, score());
}

ScoreResult GameController::score() const
{
    return state_.game->score();
}

QString GameController::exportSgf() const
{
    const auto [black, white] = playerNames();
    std::optional<std::string> result;
    if (isOver()) {
        // A finished loaded record keeps its own result.
        if (state_.isRecord && state_.recordResult) {
            result = state_.recordResult->toStdString();
        } else {
            const std::optional<BoardEval> &judged = judgeResult();
            result = game_texts::sgfResult(state_.resignedColor,
                                           judged ? std::optional<double>(judged->blackLead) : std::nullopt, score())
                         .toStdString();
        }
    }
    const QDate today = QDate::currentDate();
    const std::chrono::year_month_day date{std::chrono::year(today.year()), std::chrono::month(unsigned(today.month())),
                                           std::chrono::day(unsigned(today.day()))};
    return QString::fromStdString(toSgf(black.toStdString(), state_.game->history(), state_.game->setup(), size_,
                                        white.toStdString(), komi_, result, date));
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
    if (auto reason = game_texts::unplayableRecordReason(record))
        throw SgfImportError(reason->toStdString());

    if (hooks_.beforeGameChange) {
        co_await hooks_.beforeGameChange();
        if (!self)
            co_return;
    }
    if (setup_.active)
        cancelSetup();
    leaveReviewState();
    // Work under way for the old game drops its answer; its background job is let finish.
    gameGeneration_.advance();
    co_await preemptBackground();
    if (!self)
        co_return;
    GameState next =
        GameState::played(std::make_shared<GoGame>(game_texts::replayRecord(record, record.size, record.komi)),
                          state_.humanColor);
    next.isRecord = true;
    next.reviewOnly = onlyReview;
    next.reviewFocus = focus;
    if (record.result)
        next.recordResult = QString::fromStdString(*record.result);
    replaceGame(std::move(next));
    logEvent(QStringLiteral("载入了一份棋谱（%1 手）").arg(record.moves.size()));
    notifyListeners();
    if (mode_ != GameMode::vsAI)
        co_return;
    const toolkit::Generation::Token generation = gameGeneration_.take();
    if (engineReady()) {
        co_await resyncEngine();
        if (!self)
            co_return;
    }
    // A record opened to play on, with the AI to move: the AI plays. One opened for review waits.
    if (!state_.reviewOnly && !generation.stale() && aiDue())
        co_await aiTurn();
}

void GameController::leaveReviewState()
{
    review_->stopVariation();
    review_->end();
}

void GameController::logEvent(QString text)
{
    std::vector<CoachEvent> &events = session_.events;
    if (events.size() >= 15)
        events.erase(events.begin(), events.begin() + std::ptrdiff_t(events.size() - 14));
    events.push_back({int(state_.game->moves().size()), std::move(text)});
}

QCoro::Task<> GameController::discardForUserSwitch()
{
    QPointer<GameController> self(this);
    leaveReviewState();
    // The next user sees nothing of the last one's games.
    modeSnapshots_.clear();
    replaceGame(GameState::fresh(size_, komi_, state_.humanColor));
    notifyListeners();
    if (mode_ == GameMode::vsAI && engineReady())
        co_await resyncEngine();
}

QCoro::Task<> GameController::setStoneLabelMode(StoneLabelMode next)
{
    if (next == stoneLabelMode_)
        co_return;
    stoneLabelMode_ = next;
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
        stoneLabelMode_ = game_texts::stoneLabelModeFromText(*text);
        notifyListeners();
    } catch (...) {
        // An unreadable preference leaves the labels off.
    }
}

std::vector<LabelMark> GameController::stoneLabels(const std::unordered_set<Point> &exclude) const
{
    if (stoneLabelMode_ == StoneLabelMode::none)
        return {};
    const ReviewState &review = review_->state();
    if (review.reviewing && !review.board)
        return {};
    const GoBoard &board = review.reviewing ? review.board->board() : state_.game->board();
    if (stoneLabelMode_ == StoneLabelMode::coordinate)
        return game_texts::coordinateLabels(board, exclude);
    if (review.reviewing) {
        const std::size_t count = std::size_t(std::max(0, review.trialActive ? review.trialStart : review.cursor));
        return game_texts::moveNumberLabels(board, review.moves, count, exclude);
    }
    const auto &moves = state_.game->moves();
    const std::size_t count = session_.trialActive ? std::size_t(std::max(0, session_.trialStart)) : moves.size();
    return game_texts::moveNumberLabels(board, moves, count, exclude);
}

void GameController::toggleTerritory()
{
    showTerritory_ = !showTerritory_;
    notifyListeners();
}

void GameController::pinSuggestions(int key, std::vector<PinnedSuggestion> marks)
{
    if (state_.position.pinnedKey && *state_.position.pinnedKey == key) {
        state_.position.pinnedSuggestions.clear();
        state_.position.pinnedKey.reset();
    } else {
        state_.position.pinnedSuggestions = std::move(marks);
        state_.position.pinnedKey = key;
    }
    notifyListeners();
}

void GameController::clearPinnedSuggestions()
{
    if (!state_.position.pinnedKey)
        return;
    state_.position.pinnedSuggestions.clear();
    state_.position.pinnedKey.reset();
    notifyListeners();
}

void GameController::restoreSuggestions(const std::vector<SuggestionItem> &items)
{
    state_.position.suggestions.clear();
    for (const SuggestionItem &item : items) {
        MoveSuggestion s;
        s.point = item.point;
        s.order = item.order;
        s.pv = item.pv;
        state_.position.suggestions.push_back(std::move(s));
    }
    notifyListeners();
}
