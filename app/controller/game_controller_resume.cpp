// Saving the unfinished game after every change and bringing it back after a restart.

#include "controller/game_controller.h"

#include "controller/engine_driver.h"

#include "controller/game_texts.h"
#include "services/records/game_resume_store.h"
#include "toolkit/tasks.h"

// Saves the present game for the current owner, or clears that owner's save when there is nothing
// to resume. Both store calls run detached, so the caller neither waits for them nor learns of a
// failure here.
void GameController::persistResume()
{
    GameResumeStore &store = GameResumeStore::instance();
    const std::optional<qint64> owner = services_.currentUserId ? services_.currentUserId() : std::nullopt;
    // A record opened for viewing counts as nothing to resume, whatever its moves.
    if (state_.isRecord || !GameResumeStore::worthSaving(*state_.game, isOver())) {
        toolkit::startDetached(store.clear(owner), "GameResumeStore.clear");
        return;
    }
    const auto [black, white] = playerNames();
    ResumableGame record;
    record.sgf = QString::fromStdString(toSgf(black.toStdString(), state_.game->history(), state_.game->setup(), size_,
                                              white.toStdString(), komi_));
    record.boardSize = size_;
    record.komi = komi_;
    record.mode = mode_ == GameMode::vsAI ? QStringLiteral("vsAI") : QStringLiteral("freePlay");
    record.rankProfile = rank_.profile;
    record.humanColor = state_.humanColor == Stone::black ? QStringLiteral("black") : QStringLiteral("white");
    record.cloudGameId = state_.cloudGameId;
    record.recordKey = state_.recordKey;
    record.ownerId = owner;
    record.savedAt = QDateTime::currentDateTime();
    toolkit::startDetached(store.save(std::move(record)), "GameResumeStore.save");
}

// A call made while an earlier restore still runs returns false at once, so two loads never
// replace the game in turn.
QCoro::Task<bool> GameController::restoreUnfinished()
{
    if (restoring_)
        co_return false;
    restoring_ = true;
    co_return co_await lowerAfter(&GameController::restoring_, loadUnfinishedGame());
}

// Returns false while the present game is still untouched (no save, or an unusable one) and true
// once the saved game has replaced it, even if the controller is destroyed during the engine work
// that follows.
QCoro::Task<bool> GameController::loadUnfinishedGame()
{
    QPointer<GameController> self(this);
    GameResumeStore &store = GameResumeStore::instance();
    const auto record = co_await store.load(services_.currentUserId ? services_.currentUserId() : std::nullopt);
    if (!self || !record)
        co_return false;
    // The board size comes from the saved field, not from the SGF. A save with set-up stones but
    // no moves counts as unusable too.
    const SgfGame parsed = parseSgf(record->sgf.toStdString());
    const int boardSize = record->boardSize;
    // A record that restores nothing usable is removed; it has been read by now.
    if (parsed.moves.empty() || boardSize < minBoardSize || boardSize > maxBoardSize) {
        co_await store.clear(record->ownerId);
        co_return false;
    }
    // A restored game is plain play: set-up, study, trials and review end first, and nothing of the
    // game it replaces stays.
    if (setup_.active)
        cancelSetup();
    studyMode_ = false;
    leaveReviewState();

    // Changed only after the set-up and review have ended, so those still see the old game's size
    // and komi; the replay below needs the new ones.
    size_ = boardSize;
    komi_ = normalizeKomi(record->komi);
    // Any mode text other than these two restores as a game against the AI.
    mode_ = record->mode == QStringLiteral("freePlay") || record->mode == QStringLiteral("twoPlayer")
                ? GameMode::freePlay
                : GameMode::vsAI;
    // Kept to tell below whether a running engine needs the new rank.
    const HumanRank previousRank = rank_;
    rank_ = humanRankByProfile(record->rankProfile).value_or(defaultHumanRank());
    GameState next = GameState::played(std::make_shared<GoGame>(game_texts::replayRecord(parsed, size_, komi_)),
                                       record->humanColor == QStringLiteral("white") ? Stone::white : Stone::black);
    next.cloudGameId = record->cloudGameId;
    next.cloudUploaded = record->cloudGameId.has_value();
    next.recordKey = record->recordKey;
    replaceGame(std::move(next));
    notifyListeners();

    if (mode_ == GameMode::vsAI) {
        // Taken after replaceGame, which advances the generation: an earlier token would already
        // be stale and the AI would never move.
        const toolkit::Generation::Token generation = gameGeneration_.take();
        if (engineReady() && rank_ != previousRank) {
            auto e = engine();
            HumanRank chosen = rank_;
            co_await e->setRank(std::move(chosen));
            if (!self)
                co_return true;
        }
        if (engineReady()) {
            // replaceGame marked the engine's game as unknown, so the restored moves have to be
            // given to it.
            co_await resyncEngine();
            if (!self)
                co_return true;
        }
        // The waits above let another game arrive; its turn is not this restore's to start.
        if (!generation.stale() && aiDue())
            co_await aiTurn();
    }
    co_return true;
}
