// The few operations of set-up, review, variations and background analysis that the game flow
// and the engine driving call, in their plainest form: no background analysis runs yet, so there
// is nothing to interrupt or queue. Each moves to its own file with its full behaviour.

#include "controller/game_controller.h"

#include <QTimer>

void GameController::invalidateAnalysis()
{
    ++analyseGeneration;
    analyseProgress = 0;
    analyses.clear();
    analysing = false;
    engineSyncedMoves = -1;
    engineSyncedEpoch = -1;
}

void GameController::enqueueBackground(int) {}

void GameController::kickBackground() {}

QCoro::Task<> GameController::preemptBackground()
{
    co_return;
}

QCoro::Task<> GameController::resetBackground()
{
    bgQueue.clear();
    bgFacts.clear();
    co_return;
}

QCoro::Task<> GameController::warmLiveReview()
{
    co_return;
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
    lastMove = std::exchange(setupBackupLastMove, std::nullopt);
    setupMode = false;
    notifyListeners();
}

QCoro::Task<> GameController::exitReview()
{
    reviewing = false;
    reviewTrialActive = false;
    reviewGame.reset();
    reviewMoves.clear();
    reviewCursor = 0;
    engineReviewPos = -1;
    notifyListeners();
    co_return;
}

void GameController::stopVariation()
{
    if (variationTimer) {
        variationTimer->stop();
        variationTimer->deleteLater();
        variationTimer = nullptr;
    }
    variationMoves.clear();
    variationTitle.clear();
    variationStep = 0;
    variationReplacedPoint.reset();
    variationIsActual = false;
    variationOffset = 0;
}
