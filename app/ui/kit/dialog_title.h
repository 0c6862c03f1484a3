#pragma once
// The title row every dialog shares: a green icon, the title in bold, an optional small grey hint
// beside it, and at the right end a grey close cross. One look, so that dialogs read as one family.

#include "ui/kit/icons.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;

struct DialogTitle {
    QHBoxLayout *layout = nullptr;
    QLabel *icon = nullptr;
    QLabel *title = nullptr;
    QToolButton *close = nullptr;
};

// The row, unparented: the caller adds `layout` to its own. The close button carries the tooltip
// "关闭" and does nothing until the caller connects it.
DialogTitle dialogTitle(Icon icon, const QString &title, const QString &hint = QString());
