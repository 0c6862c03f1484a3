/*
 * Assembles a dialog in two phases: the constructor lays out the title row and two empty layouts,
 * then addText and addButton append to those layouts. The dialog never closes itself; a click
 * looks up the root navigator from the dialog and asks it to pop the route with the button's
 * value. That value is what run, suspended on the push, returns to its caller.
 */
#include "ui/game/flow_dialog.h"

#include "toolkit/root_navigator.h"
#include "ui/kit/balanced_label.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

FlowDialog::FlowDialog(const QString &title, std::optional<Icon> icon, int width, QWidget *parent)
    : QWidget(parent), width_(width)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 20, 16);
    column->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (icon) {
        auto *mark = new QLabel(this);
        mark->setPixmap(iconPixmap(*icon, theme::color(theme::Role::accent), 26, 1));
        titleRow->addWidget(mark);
    }
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(theme::font(font(), 19, QFont::Bold));
    heading->setWordWrap(true);
    titleRow->addWidget(heading, 1);
    column->addLayout(titleRow);
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    column->addLayout(content_);
    // Extra height collects here, so the buttons stay at the bottom edge however little content
    // there is.
    column->addStretch(1);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    // Besides pushing the buttons right, this stretch is the one item addButton expects to find: a
    // second item added here would leave no button as default.
    buttons_->addStretch(1);
    column->addLayout(buttons_);
}

QLabel *FlowDialog::addText(const QString &text, qreal pixelSize, bool bold)
{
    // Balanced lines: no paragraph ends on a word or two alone.
    auto *label = new BalancedLabel(text, this);
    label->setTextFormat(Qt::PlainText);  // may carry an error message from outside
    label->setFont(theme::font(font(), pixelSize, bold ? QFont::Bold : QFont::Normal));
    content_->addWidget(label);
    return label;
}

QPushButton *FlowDialog::addButton(const QString &text, ButtonStyle style, const QVariant &value, const QString &name)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    theme::setLook(button, style == ButtonStyle::text          ? "text"
                           : style == ButtonStyle::filledGreen ? "primary"
                                                               : "danger");
    // The value is captured by copy, so it outlives the caller's variable. Without a navigator the
    // click does nothing.
    connect(button, &QPushButton::clicked, this, [this, value] {
        if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
            navigator->popRoute(this, value);
    });
    // The first button is the safe answer (再想想, 继续下棋, 关闭): the dialog opens on it.
    button->setDefault(buttons_->count() == 1);  // after the stretch alone
    buttons_->addWidget(button);
    return button;
}

QSize FlowDialog::sizeHint() const
{
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the fixed width;
    // a layout without such a height answers -1 and the plain hint serves.
    const int height = layout() ? layout()->heightForWidth(width_) : -1;
    return {width_, height > 0 ? height : QWidget::sizeHint().height()};
}

QCoro::Task<QVariant> FlowDialog::run(QWidget *screen, FlowDialog *dialog)
{
    toolkit::RootNavigator *navigator = screen ? toolkit::RootNavigator::of(screen) : nullptr;
    if (!navigator) {
        // No route took the dialog, so it is deleted here: callers must pass a heap object and not
        // touch it afterwards.
        delete dialog;
        co_return QVariant();
    }
    co_return co_await navigator->push(dialog);
}
