#pragma once
// A grid of buttons as one stop of Tab, as a desktop calendar or palette is: only its current cell
// takes the Tab focus, and the arrow keys move through the cells (Left and Right one cell, Up and
// Down one row of the grid, Home and End to its first and last cell), over cells that are disabled.

#include <QList>

class QAbstractButton;
class QObject;

namespace kit {

// `cells` in reading order, `columns` to a row; `current` is the cell Tab stops at (a disabled one:
// the first enabled cell). The keys are watched until `owner` goes.
void gridKeys(QList<QAbstractButton *> cells, int columns, int current, QObject *owner);

}  // namespace kit
