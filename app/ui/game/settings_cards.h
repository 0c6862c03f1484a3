#pragma once
// The settings of the game in hand as the left column shows them (and the settings dialog reuses
// them): the opponent card with the AI's rank, the board size and the human's colour, and the
// stone-label selector. Each view redraws itself on every controller notification and calls one
// controller operation per choice.

#include "controller/game_controller.h"
#include "ui/kit/card_frame.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;

class OpponentCard : public CardFrame {
    Q_OBJECT
public:
    explicit OpponentCard(GameController *c, QWidget *parent = nullptr);
    void refresh();

private:
    class ColorButton;

    GameController *c_;
    QWidget *sectionIcon_;
    QWidget *errorBox_;
    QLabel *errorText_;
    QWidget *rankRow_;
    QComboBox *rank_;
    QLabel *rankNote_;
    QComboBox *size_;
    QWidget *colorRow_;
    ColorButton *color_;
};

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
