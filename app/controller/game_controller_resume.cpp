// Saving the unfinished game after every change and bringing it back after a restart.

#include "controller/game_controller.h"

#include "controller/game_texts.h"
#include "services/records/game_resume_store.h"
#include "toolkit/tasks.h"

void GameController::persistResume()
{
    GameResumeStore &store = GameResumeStore::instance();
    const std::optional<qint64> owner = currentUserId ? currentUserId() : std::nullopt;
    if (state_.isRecord || !GameResumeStore::worthSaving(*game, isOver())) {
        toolkit::startDetached(store.clear(owner), "GameResumeStore.clear");
        return;
    }
    const auto [black, white] = playerNames();
    ResumableGame record;
    record.sgf = QString::fromStdString(toSgf(black.toStdString(), game->history(), game->setup(), size,
                                              white.toStdString(), komi));
    record.boardSize = size;
    record.komi = komi;
    record.mode = mode == GameMode::vsAI ? QStringLiteral("vsAI") : QStringLiteral("freePlay");
    record.rankProfile = rank.profile;
    record.humanColor = humanColor == Stone::black ? QStringLiteral("black") : QStringLiteral("white");
    record.cloudGameId = state_.cloudGameId;
    record.recordKey = state_.recordKey;
    record.ownerId = owner;
    record.savedAt = QDateTime::currentDateTime();
    toolkit::startDetached(store.save(std::move(record)), "GameResumeStore.save");
}

QCoro::Task<bool> GameController::restoreUnfinished()
{
    if (restoring)
        co_return false;
    QPointer<GameController> self(this);
    restoring = true;
    struct Done {
        QPointer<GameController> self;
        ~Done()
        {
            if (self)
                self->restoring = false;
        }
    } done{self};
    co_return co_await loadUnfinishedGame();
}

QCoro::Task<bool> GameController::loadUnfinishedGame()
{
    QPointer<GameController> self(this);
    GameResumeStore &store = GameResumeStore::instance();
    const auto record = co_await store.load(currentUserId ? currentUserId() : std::nullopt);
    if (!self || !record)
        co_return false;
    const SgfGame parsed = parseSgf(record->sgf.toStdString());
    const int boardSize = record->boardSize;
    // A record that restores nothing usable is removed; it has been read by now.
    if (parsed.moves.empty() || boardSize < minBoardSize || boardSize > maxBoardSize) {
        co_await store.clear(record->ownerId);
        co_return false;
    }
    // A restored game is plain play: set-up, study, trials and review end first, and nothing of the
    // game it replaces stays.
    if (setupMode)
        cancelSetup();
    studyMode = false;
    leaveReviewState();
    invalidateAnalysis();
    clearEvents();

    size = boardSize;
    komi = normalizeKomi(record->komi);
    mode = record->mode == QStringLiteral("freePlay") || record->mode == QStringLiteral("twoPlayer")
               ? GameMode::freePlay
               : GameMode::vsAI;
    const HumanRank previousRank = rank;
    rank = humanRankByProfile(record->rankProfile).value_or(defaultHumanRank());
    GameState next = GameState::played(std::make_shared<GoGame>(gametexts::replayRecord(parsed, size, komi)),
                                       record->humanColor == QStringLiteral("white") ? Stone::white : Stone::black);
    next.cloudGameId = record->cloudGameId;
    next.cloudUploaded = record->cloudGameId.has_value();
    next.recordKey = record->recordKey;
    replaceState(std::move(next));
    notifyListeners();

    if (mode == GameMode::vsAI) {
        const int generation = gameGeneration;
        if (engineReady() && rank != previousRank) {
            auto e = engine;
            HumanRank chosen = rank;
            co_await e->setRank(std::move(chosen));
            if (!self)
                co_return true;
        }
        if (engineReady()) {
            co_await resyncEngine();
            if (!self)
                co_return true;
        }
        if (generation == gameGeneration && aiDue())
            co_await aiTurn();
    }
    co_return true;
}
