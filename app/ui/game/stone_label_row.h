#pragma once
// The stone-label selector of the left column and of the settings dialog. It redraws itself on
// every controller notification and calls one controller operation per choice.

#include "controller/game_controller.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The segmented choice of "不标", "手数", "坐标". `dense`: the compact row of the game control card;
// otherwise the full row of the settings dialog.
class StoneLabelRow : public QWidget {
    Q_OBJECT
public:
    StoneLabelRow(GameController *c, bool dense, QWidget *parent = nullptr);
    void refresh();
    QAbstractButton *segment(StoneLabelMode mode) const;

private:
    GameController *c_;
    QButtonGroup *group_;
};
