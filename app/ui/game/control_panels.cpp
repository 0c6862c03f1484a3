/*
 * Puts the game's commands on screen in three arrangements: a card, a narrow rail and a bar for
 * portrait layouts. One table supplies each command's icon and name, actionOf() picks its callback
 * out of ScreenActions, and both button and callback are then kept in maps keyed by the command.
 * The widgets are built once in the constructors; after that, refresh() adjusts texts, visibility
 * and enabled states from the ScreenModel. A click only runs the stored callback, so its effect
 * shows here with the next refresh.
 */
#include "ui/game/control_panels.h"

#include "ui/game/control_buttons.h"
#include "ui/game/settings_views.h"
#include "ui/game/status_panels.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/pill_switch.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

struct CommandInfo {
    Command command;
    Icon icon;
    // Becomes the end of the button's object name, as in card_undo or leftRail_undo, so changing
    // it also changes what lookups and style rules must use.
    const char *name;
};

// The rail and the action bar show their buttons in this order. The card takes only the icons and
// names from here and arranges its buttons itself.
constexpr CommandInfo kCommands[] = {
    {Command::newGame, Icon::refresh, "newGame"},
    {Command::undo, Icon::undo, "undo"},
    {Command::pass, Icon::pass, "pass"},
    {Command::judge, Icon::judge, "judge"},
    {Command::resign, Icon::flag, "resign"},
    {Command::review, Icon::review, "review"},
    {Command::settings, Icon::settings, "settings"},
};

// Returns a copy of the callback, which may be empty; callers therefore test it before calling and
// disable the button when there is none. A new command needs a case here as well as a row in the
// table, or its button stays disabled.
std::function<void()> actionOf(const ScreenActions &a, Command command)
{
    switch (command) {
    case Command::newGame:
        return a.newGame;
    case Command::undo:
        return a.undo;
    case Command::pass:
        return a.pass;
    case Command::judge:
        return a.judge;
    case Command::resign:
        return a.resign;
    case Command::review:
        return a.review;
    case Command::settings:
        return a.settings;
    }
    return {};
}

void paintCard(QWidget *w)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, theme::color(theme::Role::surface));
    p.setPen(QPen(theme::color(theme::Role::border), 1));
    p.drawPath(card);
}

}  // namespace

ControlCard::ControlCard(const ScreenActions &actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gameControlCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    column->addWidget(sectionLabel(Icon::stones, QStringLiteral("对局"), this));

    for (const CommandInfo &info : kCommands) {
        // The card has no settings button, so ControlCard::button() throws std::out_of_range for
        // that command.
        if (info.command == Command::settings)
            continue;
        const auto style = info.command == Command::newGame  ? CardButton::Style::primary
                           : info.command == Command::resign ? CardButton::Style::danger
                                                             : CardButton::Style::outline;
        auto *button = new CardButton(info.icon, style, this);
        button->setObjectName(QStringLiteral("card_") + QLatin1String(info.name));
        buttons_[info.command] = button;
        actions_[info.command] = actionOf(actions, info.command);
        connect(button, &QAbstractButton::clicked, this, [this, c = info.command] {
            if (actions_[c])
                actions_[c]();
        });
    }
    // Lays two buttons side by side at equal stretch. It must run after the loop above, since
    // operator[] would quietly add a null button for a command that has none yet.
    auto pair = [&](Command a, Command b) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(buttons_[a], 1);
        row->addWidget(buttons_[b], 1);
        column->addLayout(row);
    };
    column->addWidget(buttons_[Command::newGame]);
    pair(Command::undo, Command::pass);
    pair(Command::judge, Command::resign);
    column->addWidget(buttons_[Command::review]);
    // The stone-label selector goes here (setStoneLabelRow), after a divider.
    labelRowAt_ = column->count();

    confirmDivider_ = kit::hairline(this);
    column->addWidget(confirmDivider_);
    confirmRow_ = new QWidget(this);
    confirmRow_->setObjectName(QStringLiteral("confirmMoveRow"));
    confirmRow_->setToolTip(QStringLiteral("开启后先放虚子，再点一次或按「确认」才落子"));
    auto *row = new QHBoxLayout(confirmRow_);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("落子需确认"), confirmRow_);
    label->setFont(theme::font(font(), 13, QFont::Medium));
    row->addWidget(label, 1);
    confirmSwitch_ = new PillSwitch(label->text(), confirmRow_);
    confirmSwitch_->setObjectName(QStringLiteral("confirmMoveSwitch"));
    row->addWidget(confirmSwitch_);
    // The signal is clicked, which only the user's action emits. The setChecked() in refresh()
    // emits toggled instead, so showing the model's value never reports it back as a change.
    connect(confirmSwitch_, &QAbstractButton::clicked, this, [f = actions.setConfirmMove](bool on) {
        if (f)
            f(on);
    });
    column->addWidget(confirmRow_);
}

void ControlCard::setStoneLabelRow(QWidget *row)
{
    // The cast holds because the constructor installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Five items stand above this place (heading, new game, two pairs, review), so the hairline
    // goes to index 5 and the row to 6, moving the confirm divider and its row to 7 and 8. Call
    // this once: labelRowAt_ does not move, so another row would land above the first.
    column->insertWidget(labelRowAt_, kit::hairline(this));
    row->setParent(this);
    column->insertWidget(labelRowAt_ + 1, row);
    // Tab follows the card's order: the row joined the focus chain last, 落子需确认 comes after it.
    QWidget *last = row;
    // The focus chain is circular, hence the test against the row itself. The walk stops at the
    // first widget outside the row and leaves its last descendant in the chain, or the row itself
    // if it has none.
    for (QWidget *w = row->nextInFocusChain(); w != row && row->isAncestorOf(w); w = w->nextInFocusChain())
        last = w;
    QWidget::setTabOrder(last, confirmSwitch_);
}

void ControlCard::refresh(const ScreenModel &m)
{
    for (auto &[command, button] : buttons_) {
        const CommandLook look = commandLook(command, CommandPlace::card, m.commands);
        button->setText(look.text);
        // A button needs both the model's permission and a callback to be enabled.
        button->setEnabled(look.enabled && actions_[command]);
    }
    // Confirming moves is offered only against the AI and outside study mode. The divider is shown
    // and hidden with the row, so no stray line remains at the card's end.
    const bool confirm = m.vsAI && !m.commands.studyMode;
    confirmRow_->setVisible(confirm);
    confirmDivider_->setVisible(confirm);
    confirmSwitch_->setChecked(m.confirmMove);
    confirmSwitch_->setEnabled(!m.commands.reviewing);
}

void ControlCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

// The parent's object name must be set before this call, as the buttons' names begin with it. The
// click handlers hold this object's address while their connections belong to the parent, so it
// must stay in place for as long as the parent can deliver clicks; both panels keep it as a
// member.
void CommandButtons::build(const ScreenActions &actions, QWidget *parent)
{
    for (const CommandInfo &info : kCommands) {
        auto *button = new RailButton(info.icon, info.command == Command::resign, parent);
        button->setObjectName(parent->objectName() + QStringLiteral("_") + QLatin1String(info.name));
        buttons_[info.command] = button;
        actions_[info.command] = actionOf(actions, info.command);
        QObject::connect(button, &QAbstractButton::clicked, parent, [this, c = info.command] {
            if (actions_[c])
                actions_[c]();
        });
    }
}

void CommandButtons::refresh(const ScreenModel &m)
{
    for (auto &[command, button] : buttons_) {
        const CommandLook look = commandLook(command, CommandPlace::rail, m.commands);
        button->setText(look.text);
        button->setEnabled(look.enabled && actions_[command]);
    }
}

LeftRail::LeftRail(const ScreenActions &actions, const std::function<void()> &expand, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leftRail"));
    auto *column = new QVBoxLayout(this);
    // The right margin is one pixel wider than the left, which leaves room for the line paintEvent
    // draws along that edge.
    column->setContentsMargins(6, 8, 7, 8);
    column->setSpacing(4);
    toggle_ = new kit::IconButton(Icon::chevronsRight, 28, QStringLiteral("展开操作栏"), kit::IconButton::Look::onPanel,
                                  this);
    toggle_->setObjectName(QStringLiteral("railExpandToggle"));
    // The callback is called without a test, so the caller must pass a non-empty function.
    QObject::connect(toggle_, &QAbstractButton::clicked, this, [expand] { expand(); });
    column->addWidget(toggle_, 0, Qt::AlignHCenter);
    mark_ = new TurnMark(16, this);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("railTurnCaption"));
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->setFont(theme::font(font(), 11, QFont::Medium));
    theme::setLook(caption_, "muted");
    column->addWidget(caption_);
    // The rail's "查看结果", once the game is over.
    result_ = new RailButton(Icon::trophy, false, this);
    result_->setObjectName(QStringLiteral("leftRail_showResult"));
    result_->setText(QStringLiteral("结果"));
    result_->setToolTip(QStringLiteral("查看结果"));
    result_->setEnabled(bool(actions.showResult));
    QObject::connect(result_, &QAbstractButton::clicked, this, [f = actions.showResult] {
        if (f)
            f();
    });
    // Stays hidden until a refresh finds the game over and not under review.
    result_->hide();
    column->addWidget(result_);
    column->addWidget(kit::hairline(this));
    buttons_.build(actions, this);
    for (const CommandInfo &info : kCommands)
        column->addWidget(buttons_.button(info.command));
    column->addStretch(1);
}

void LeftRail::refresh(const ScreenModel &m, bool showToggle)
{
    toggle_->setVisible(showToggle);
    mark_->refresh(m.aiThinking, false, m.blackToPlay, true);
    caption_->setText(railTurnCaption(m.commands.reviewing, m.commands.over, m.moves));
    result_->setVisible(m.title.over && !m.title.reviewing);
    buttons_.refresh(m);
}

void LeftRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(width() - 1, 0, 1, height()), theme::color(theme::Role::border));
}

PortraitActionBar::PortraitActionBar(const ScreenActions &actions, QWidget *parent) : QWidget(parent), actions_(actions)
{
    setObjectName(QStringLiteral("portraitActionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(0);
    buttons_.build(actions, this);
    problemUndo_ = new RailButton(Icon::undo, false, this);
    // A second undo button with a fixed text, shown only for problems. The regular one gets its
    // text from commandLook() at each refresh.
    problemUndo_->setText(QStringLiteral("悔棋"));
    restart_ = new RailButton(Icon::refresh, false, this);
    restart_->setText(QStringLiteral("重来"));
    restart_->setObjectName(QStringLiteral("portraitActionBar_restartProblem"));
    next_ = new RailButton(Icon::school, false, this);
    next_->setText(QStringLiteral("换一题"));
    next_->setObjectName(QStringLiteral("portraitActionBar_nextProblem"));
    QObject::connect(problemUndo_, &QAbstractButton::clicked, this, [this] {
        if (actions_.undo)
            actions_.undo();
    });
    QObject::connect(restart_, &QAbstractButton::clicked, this, [this] {
        if (actions_.restartProblem)
            actions_.restartProblem();
    });
    QObject::connect(next_, &QAbstractButton::clicked, this, [this] {
        if (actions_.nextProblem)
            actions_.nextProblem();
    });
    // The row holds ten buttons: new game, problem undo, undo, restart, next, then the remaining
    // five commands. Hidden ones take no space and all have the same stretch, so the visible ones
    // share the width equally.
    for (const CommandInfo &info : kCommands) {
        if (info.command == Command::undo)
            row->addWidget(problemUndo_, 1);
        row->addWidget(buttons_.button(info.command), 1);
        if (info.command == Command::undo) {
            row->addWidget(restart_, 1);
            row->addWidget(next_, 1);
        }
    }
}

void PortraitActionBar::refresh(const ScreenModel &m)
{
    buttons_.refresh(m);
    // A position with a setup counts as a problem until it is being reviewed. Five commands then
    // give way to the three problem buttons, while review and settings remain: five buttons are
    // visible instead of seven.
    const bool problem = m.hasSetup && !m.commands.reviewing;
    for (Command c : {Command::newGame, Command::undo, Command::pass, Command::judge, Command::resign})
        buttons_.button(c)->setVisible(!problem);
    for (RailButton *b : {problemUndo_, restart_, next_})
        b->setVisible(problem);
    problemUndo_->setEnabled(m.commands.canUndo && m.commands.ops() && actions_.undo);
    // With no move played there is nothing to start over, so the button waits for the first one.
    restart_->setEnabled(m.moves > 0 && actions_.restartProblem);
    next_->setEnabled(bool(actions_.nextProblem));
}

void PortraitActionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(theme::Role::surface));
    // Drawn after the background, which would otherwise cover this one-pixel line at the top edge.
    p.fillRect(QRect(0, 0, width(), 1), theme::color(theme::Role::border));
}
