#include "ui/kit/painted_button.h"

#include <QEvent>
#include <QKeyEvent>

PaintedButton::PaintedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

bool PaintedButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::ToolTipChange)
        nameAfterTooltip();
    return handled;
}

// A button with a text is named by it already; an icon alone is named by its tooltip, unless the
// button was given a name of its own.
void PaintedButton::nameAfterTooltip()
{
    if (!text().isEmpty() || (!accessibleName().isEmpty() && accessibleName() != tooltipName_))
        return;
    tooltipName_ = toolTip();
    setAccessibleName(tooltipName_);
}

void PaintedButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
