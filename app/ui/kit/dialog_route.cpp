/*
 * Shows dialogs through the root navigator and takes their parts away again. confirm builds its
 * question, pushes it as a route and suspends until the route ends; its buttons call closeDialog,
 * which pops the route with the answer that confirm then returns. discard and clearLayout serve
 * dialogs that rebuild their content while open.
 */
#include "ui/kit/dialog_route.h"

#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

toolkit::RootNavigator *navigatorFor(QWidget *context)
{
    // A null context goes straight to the application's navigator, which may itself be null, so
    // callers check the result.
    toolkit::RootNavigator *navigator = context ? toolkit::RootNavigator::of(context) : nullptr;
    return navigator ? navigator : toolkit::rootNavigatorKey.currentState();
}

void closeDialog(QWidget *dialog, const QVariant &result)
{
    if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(dialog))
        navigator->popRoute(dialog, result);
}

void discard(QWidget *part)
{
    // Hidden before it loses its parent, because a widget without a parent counts as a window of
    // its own.
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}

void clearLayout(QLayout *layout)
{
    // takeAt hands the item over, so it is deleted here. A widget is not owned by its item and is
    // discarded separately; a nested layout is its own item, so it is emptied first and then goes
    // with the delete. Spacers need only the delete.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discard(widget);
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString cancelText, QString okText,
                          bool destructive)
{
    // Unlike navigatorFor, this has no fallback: outside a navigator the answer is false at once
    // and no dialog is built.
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    if (!navigator)
        co_return false;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 12);
    layout->setSpacing(10);
    layout->addWidget(label(title, 17, theme::Role::onSurface, QFont::Bold));
    auto *body = label(text, 14);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = textButton(cancelText, true);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setDefault(true);  // the question opens on its safe answer
    auto *ok = textButton(okText);
    if (destructive)
        theme::setLook(ok, "dangerText");
    ok->setObjectName(QStringLiteral("confirmOk"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // A QVariant that holds no value converts to false, so a route that ends without a result
    // counts as a refusal.
    const QVariant answer = co_await navigator->push(dialog);
    co_return answer.toBool();
}

}  // namespace kit
