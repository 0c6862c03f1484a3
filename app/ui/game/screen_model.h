#pragma once
// What the game screen's views show, read from the controller once per notification, and what
// their controls ask for. The views refresh texts, enabled states and geometry from this model.

#include "controller/status_banner_model.h"
#include "ui/board/board_painter.h"
#include "ui/game/game_commands.h"

#include <functional>
#include <optional>

struct ScreenModel {
    BoardPainter::Input board;
    int boardSize = 19;
    bool confirmVisible = false;  // a move awaits confirmation
    std::optional<int> loadingRecommendedAt;

    CommandState commands;
    StatusTitleInput title;
    BannerState banner;
    int noticeId = -1;

    std::optional<double> lead;  // Black's lead from the judgement or the position's evaluation
    int capturedByBlack = 0;
    int capturedByWhite = 0;
    bool vsAI = true;
    bool confirmMove = false;
    bool setupMode = false;
    bool hasSetup = false;
    bool aiThinking = false;
    bool blackToPlay = true;
    int moves = 0;

    // The quick-action chips.
    bool speaking = false;
    bool territoryShown = false;
    bool lookBackPinned = false;

    // Review trial or set-up: the board keeps its taps under the open drawer.
    bool boardWantsTaps = false;
    // A board toolbar applies (set-up, variation, trial, review trial).
    bool stateBar = false;
    // A variation is shown on the board: a tap anywhere only stops it.
    bool variationShown = false;
    bool analysing = false;
    double analyseProgress = 0;
};

// What the controls start; an empty function is a command that is not available.
struct ScreenActions {
    std::function<void()> newGame;
    std::function<void()> undo;
    std::function<void()> pass;
    std::function<void()> judge;
    std::function<void()> resign;
    std::function<void()> review;
    std::function<void()> settings;
    std::function<void()> showResult;
    std::function<void(bool)> setConfirmMove;
    std::function<void(QPointF, QSizeF)> tapBoard;
    std::function<void()> commitPending;
    std::function<void()> stopSpeech;
    std::function<void()> hideTerritory;
    std::function<void()> clearLookBack;
    std::function<void()> restartProblem;
    std::function<void()> nextProblem;
    std::function<void()> stopVariation;
};
