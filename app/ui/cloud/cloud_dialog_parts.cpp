/*
 * Makes the styled widgets of the cloud dialogs and runs their yes-or-no question. confirm()
 * pushes a dialog onto the root navigator and stays suspended until the route is popped, which its
 * buttons do through closeDialog() with their answer. Colours are read from the theme when a
 * widget is built and stored in its palette, icon or style.
 */
#include "ui/cloud/cloud_dialog_parts.h"

#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cloud_ui {

QColor green()
{
    return theme::color(theme::Role::accent);
}
QColor textColor()
{
    return theme::tone(theme::kSeed, 10, 0.15);
}
QColor greyText()
{
    return theme::color(theme::Role::mutedText);
}

QLabel *label(const QString &text, int pixels, QColor color, int weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    styleLabel(l, pixels, color, weight);
    return l;
}

void styleLabel(QLabel *l, int pixels, QColor color, int weight)
{
    // Notices, history notes and the backend's messages pass through here: plain text only.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(QApplication::font(), pixels, weight));
    // The palette is edited as a copy and takes effect only once it is set back.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    // Drawn in that colour also on a white list (a Base background would make it draw in Text).
    l->setForegroundRole(QPalette::WindowText);
}

QPushButton *textButton(const QString &text, bool quiet, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(QApplication::font(), 13));
    theme::setLook(button, quiet ? "quiet" : "text");
    return button;
}

QIcon buttonIcon(Icon icon, QColor color)
{
    return makeIcon(icon, color, 24, 0, theme::color(theme::Role::disabledText));
}

// The button has no parent yet; the layout it is added to gives it one. At the default sizes an
// 18-pixel icon leaves 8 pixels on each side of the 34-pixel button.
QToolButton *iconButton(Icon icon, QColor color, const QString &tip, int iconSide, int side)
{
    auto *button = new QToolButton;
    button->setIcon(buttonIcon(icon, color));
    button->setIconSize(QSize(iconSide, iconSide));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(side, side);
    return button;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // Without this the frame would not fill itself with the palette's Window colour, and the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::color(theme::Role::surfaceWarm));
    line->setPalette(palette);
    return line;
}

// The strings are taken by value because the coroutine is suspended while the dialog is open and
// may outlive the caller's arguments.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString cancelText, QString okText,
                          bool destructive)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    // With no navigator the question cannot be shown and counts as declined, so a destructive
    // action does not go ahead.
    if (!navigator)
        co_return false;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 12);
    layout->setSpacing(10);
    layout->addWidget(label(title, 17, textColor(), QFont::Bold));
    auto *body = label(text, 14, textColor());
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = textButton(cancelText, true);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto *ok = textButton(okText);
    // Replaces the look that textButton() has just set.
    if (destructive)
        theme::setLook(ok, "dangerText");
    ok->setObjectName(QStringLiteral("confirmOk"));
    // The dialog is the context object, so the connection ends with it.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    const QVariant answer = co_await navigator->push(dialog);
    // A route popped without a result gives an invalid variant, which reads as false.
    co_return answer.toBool();
}

void clearLayout(QLayout *layout)
{
    // Taking item 0 repeatedly empties the layout, because the remaining items move up; takeAt()
    // returns null at the end.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden first, since a widget without a parent counts as a window of its own.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is emptied before it is deleted, so its widgets go the same way.
            clearLayout(inner);
        }
        // For a widget this frees just the layout's wrapper; for a nested layout the item is the
        // layout itself. Spacers need nothing more.
        delete item;
    }
}

void closeDialog(QWidget *dialog, const QVariant &result)
{
    // Outside a navigator there is no route to pop, and the call does nothing.
    if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(dialog))
        navigator->popRoute(dialog, result);
}

}  // namespace cloud_ui
