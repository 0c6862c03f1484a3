/*
 * Stacks a title row over a scrolling body and ties both ends to one controller. A user's choice
 * goes from a card to the controller, and the controller's changed signal brings the resulting
 * state back through refresh(), so the widgets show the controller's values and keep none of their
 * own. The constructor ends with one refresh() because no signal has arrived by then.
 */
#include "ui/game/game_settings_dialog.h"
#include "ui/kit/dialog_title.h"

#include "controller/game_controller.h"
#include "toolkit/root_navigator.h"
#include "ui/game/opponent_card.h"
#include "ui/game/settings_views.h"
#include "ui/game/stone_label_row.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

GameSettingsDialog::GameSettingsDialog(GameController *controller, QWidget *parent) : QWidget(parent), c_(controller)
{
    setObjectName(QStringLiteral("gameSettingsDialog"));
    setMaximumWidth(360);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 12, 14);
    outer->setSpacing(10);

    DialogTitle head = dialogTitle(Icon::tune, QStringLiteral("对局设置"));
    head.close->setObjectName(QStringLiteral("settingsClose"));
    // The navigator is looked up at the click, since the dialog can be built before it is placed
    // under one. No result is passed with the pop.
    connect(head.close, &QToolButton::clicked, this, [this] {
        if (auto *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this);
    });
    outer->addLayout(head.layout);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("settingsBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 4);
    column->setSpacing(10);
    opponent_ = new OpponentCard(controller, body);
    column->addWidget(opponent_);
    confirm_ =
        new ToggleCard(QStringLiteral("落子需确认"), QStringLiteral("先放虚子，再点一次或按\"确认\"才落子"), body);
    confirm_->setObjectName(QStringLiteral("confirmMoveCard"));
    // ToggleCard sends this signal from a click only, so the setValue() in refresh() does not come
    // back here as a new choice.
    connect(confirm_, &ToggleCard::switched, this, [this](bool on) {
        if (c_)
            c_->setConfirmMove(on);
    });
    column->addWidget(confirm_);
    auto *labelCard = new SettingsCard(body);
    labels_ = new StoneLabelRow(controller, false, labelCard);
    labelCard->column()->addWidget(labels_);
    column->addWidget(labelCard);
    // The stretch takes the spare height, which keeps the cards at their own height at the top of
    // the body.
    column->addStretch(1);
    outer->addWidget(fittingScroll(body), 1);

    if (c_)
        connect(c_, &toolkit::ChangeNotifier::changed, this, &GameSettingsDialog::refresh);
    refresh();
}

void GameSettingsDialog::refresh()
{
    // The QPointer turns null once the controller is destroyed.
    if (!c_)
        return;
    opponent_->refresh();
    // Confirmation is offered for a game against the AI outside study mode. The switch's value is
    // still updated while the card is hidden, so it is right when the card returns.
    confirm_->setVisible(c_->mode() == GameMode::vsAI && !c_->studyMode());
    confirm_->setValue(c_->confirmMove());
    labels_->refresh();
}
