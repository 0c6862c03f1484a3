#pragma once
// Finishing set-up ("摆好了" on the set-up toolbar and the study panel): an empty board is refused
// with a toast; otherwise a dialog asks who moves first, the controller commits the position with
// that side, and stones removed as dead are reported.

#include "controller/game_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QAbstractButton;

// The set-up-done dialog: closes with the side chosen to move first (an int of Stone), or with
// nothing ("再摆一会儿" or any other way of closing). Its hint says who plays afterwards: the
// player and the AI in vsAI, the player alone in free play and in study mode (where the coach's
// chat, and with it any question to the AI, gives way to the study panel).
class SetupDoneDialog : public QWidget {
    Q_OBJECT
public:
    SetupDoneDialog(GameMode mode, bool studyMode, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {380, 250}; }

private:
    void answer(const QVariant &result);
};

// Runs the whole flow over `screen` (the game page); completes when set-up is finished or left open.
QCoro::Task<> finishSetup(GameController *c, QWidget *screen);
