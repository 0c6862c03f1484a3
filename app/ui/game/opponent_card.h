#pragma once
// The opponent card of the left column (the settings dialog reuses it): the AI's rank, the board
// size and the human's colour, and under them the engine's error. It redraws itself on every
// controller notification and calls one controller operation per choice.

#include "controller/game_controller.h"
#include "ui/kit/card_frame.h"

#include <QWidget>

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
