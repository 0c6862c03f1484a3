#pragma once
// The game screen's commands (new game, undo, pass, judge, resign, review, settings) as the control
// card, the left rail and the portrait action bar show them: texts and enable rules over the
// controller's state, and the one-line status texts. Pure functions.

#include <QString>

#include <optional>

// The controller's state as the controls read it.
struct CommandState {
    bool over = false;      // GameController.isOver
    bool thinking = false;  // the AI's turn runs
    bool reviewing = false;
    bool analysing = false;      // the whole-game analysis runs
    double analyseProgress = 0;  // 0..1
    bool studyMode = false;
    bool canUndo = false;
    bool positionBusy = false;  // a judgement or position analysis runs
    int moves = 0;              // entries of the main game's move list, passes included

    // The board operations are open: not reviewing, not analysing, not in study mode.
    bool ops() const { return !reviewing && !analysing && !studyMode; }
};

enum class Command { newGame, undo, pass, judge, resign, review, settings };
// Where a command is shown: the control card, or the rail (the portrait action bar shares its rules).
enum class CommandPlace { card, rail };

struct CommandLook {
    QString text;
    bool enabled = false;
};

CommandLook commandLook(Command command, CommandPlace place, const CommandState &state);

// The status card's and the portrait bar's title.
struct StatusTitleInput {
    bool reviewing = false;
    std::optional<QString> reviewResultText;
    int reviewMoveCount = 0;
    bool over = false;
    bool blackToPlay = true;
    int moves = 0;
};
QString statusTitle(const StatusTitleInput &in);

// "轮到黑棋 · 第 24 手" and the like.
QString turnText(bool blackToPlay, int moves);

// "黑领先约 3.2 目" or "白领先约 3.2 目" from Black's lead.
QString leadText(double blackLead);

// The rail's caption under the turn marker: "复盘", "终局" or "24手".
QString railTurnCaption(bool reviewing, bool over, int moves);

// The focus-mode status pill's text.
QString focusPillText(const StatusTitleInput &in, bool aiThinking);
