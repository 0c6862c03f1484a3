#pragma once
// What the board view shows of the controller's state, and what a tap on the board does in each
// state of the game: set-up, a shown variation, play, review and review trial.

#include "controller/game_controller.h"
#include "ui/board/board_painter.h"

#include <QPointF>
#include <QSizeF>

// The painter's inputs for the controller's present state. `ownershipCache` keeps the last
// ownership list, so an unchanged map does not repaint the board.
BoardPainter::Input boardPainterInput(const GameController &c, BoardPainter::List<double> &ownershipCache);

// A tap at `position` in a painter canvas of `canvas` size, sent to the controller.
void dispatchBoardTap(GameController &c, QPointF position, QSizeF canvas);
