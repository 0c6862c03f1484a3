/*
 * Stacks a title row, a scrolling licence list and a button row, then has the root navigator show
 * the result. Both close controls run one closure that asks the dialog kit to close this widget.
 * Opening runs as a detached coroutine, so the caller goes on while the page is up.
 */
#include "ui/shell/licence_dialog.h"

#include "toolkit/licence_list.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

LicenceDialog::LicenceDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("licenceDialog"));
    setMaximumHeight(560);  // the texts scroll inside
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    const DialogTitle title = dialogTitle(Icon::document, QStringLiteral("许可"));
    // Replaces the document icon given to dialogTitle, at the width its label already has.
    title.icon->setPixmap(quorvelLogo(title.icon->width()));
    layout->addLayout(title.layout);
    QScrollArea *list = fittingScroll(new toolkit::LicenceList);
    list->setObjectName(QStringLiteral("licenceTexts"));
    // The texts hold no control: the area is a stop of Tab itself, with the ring, and the arrows,
    // Page Up and Page Down scroll it.
    list->setFocusPolicy(Qt::StrongFocus);
    focus_ring::showOn(list);
    // The list alone stretches, so the button row keeps its own height.
    layout->addWidget(list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("licenceClose"));
    close->setCursor(Qt::PointingHandCursor);
    theme::setLook(close, "primary");
    buttons->addWidget(close);
    layout->addLayout(buttons);
    const auto pop = [this] { kit::closeDialog(this); };
    connect(close, &QPushButton::clicked, this, pop);
    connect(title.close, &QAbstractButton::clicked, this, pop);
}

void showLicences(QWidget *screen)
{
    // The navigator is a parameter, not a capture: a coroutine keeps its parameters in its own
    // frame, while captures would die with this lambda. The pointer reads null if the navigator is
    // gone before the push.
    auto shown = [](QPointer<toolkit::RootNavigator> navigator) -> QCoro::Task<> {
        if (navigator)
            co_await navigator->push(new LicenceDialog());
    };
    toolkit::startDetached(shown(toolkit::RootNavigator::of(screen)), "licence page");
}
