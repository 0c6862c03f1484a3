/*
 * Makes a set of buttons act as one Tab stop by giving a single cell the Tab focus policy and the
 * others none. An object owned by the caller's owner watches the cells as an event filter: a key
 * press picks the next enabled cell, hands it the policy together with the focus, and the focus
 * event that follows scrolls it into view.
 */
#include "ui/kit/grid_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

namespace kit {

namespace {

class GridKeys : public QObject {
public:
    GridKeys(QList<QAbstractButton *> cells, int columns, int current, QObject *parent)
        : QObject(parent), cells_(std::move(cells)), columns_(columns)
    {
        // An index out of range, such as -1 for no choice, is treated like a disabled cell. With
        // no enabled cell at all, current becomes -1 and Tab passes the grid by.
        if (current < 0 || current >= cells_.size() || !cells_[current]->isEnabled()) {
            const auto usable = std::find_if(cells_.cbegin(), cells_.cend(),
                                             [](const QAbstractButton *cell) { return cell->isEnabled(); });
            current = usable == cells_.cend() ? -1 : int(usable - cells_.cbegin());
        }
        for (int i = 0; i < cells_.size(); ++i) {
            // Neither policy includes click focus, so a mouse press leaves the Tab stop where it
            // was.
            cells_[i]->setFocusPolicy(i == current ? Qt::TabFocus : Qt::NoFocus);
            cells_[i]->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::KeyPress)
            return false;
        // Found by its address as an object: a cell being destroyed is no button any more.
        const auto cell = std::find_if(cells_.cbegin(), cells_.cend(),
                                       [watched](const QObject *candidate) { return candidate == watched; });
        if (cell == cells_.cend())
            return false;
        const int index = int(cell - cells_.cbegin());
        if (event->type() == QEvent::FocusIn) {
            // A cell inside a scrolled box is brought into view.
            for (QWidget *w = cells_[index]->parentWidget(); w; w = w->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                    // Only the nearest scroll area moves, keeping 4 pixels clear around the cell.
                    // The event then goes on, so the button still handles its own focus.
                    scroll->ensureWidgetVisible(cells_[index], 4, 4);
                    break;
                }
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows on the number pad carry the keypad modifier and count as plain ones; combinations
        // with Shift, Ctrl or Alt are left to others.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const int count = int(cells_.size());
        int step = 0;  // set by every key handled below
        int from = index;
        switch (key->key()) {
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -columns_;
            break;
        case Qt::Key_Down:
            step = columns_;
            break;
        case Qt::Key_Home:
            // Starting just outside the list makes the search below land on the first enabled
            // cell, as End does from the other side.
            step = 1;
            from = -1;
            break;
        case Qt::Key_End:
            step = -1;
            from = count;
            break;
        default:
            return false;
        }
        // The next enabled cell that way; a disabled one is passed over.
        int to = from + step;
        // With 7 columns and 30 cells, Down from 10 tries 17, then 24 if 17 is disabled. Down from
        // 25 gives 32, past the end, and the focus stays. Left from 7 goes to 6, the end of the
        // row above.
        while (to >= 0 && to < count && !cells_[to]->isEnabled())
            to += step;
        if (to >= 0 && to < count && to != index) {
            cells_[to]->setFocusPolicy(Qt::TabFocus);
            cells_[to]->setFocus(Qt::OtherFocusReason);
            cells_[index]->setFocusPolicy(Qt::NoFocus);
        }
        // Swallowed even when nothing moved, so that the button's own arrow handling cannot take
        // the focus elsewhere.
        return true;
    }

private:
    QList<QAbstractButton *> cells_;
    int columns_;
};

}  // namespace

void gridKeys(QList<QAbstractButton *> cells, int columns, int current, QObject *owner)
{
    new GridKeys(std::move(cells), columns, current, owner);
}

}  // namespace kit
