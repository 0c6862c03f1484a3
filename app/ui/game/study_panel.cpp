/*
 * Draws the panel's buttons and keeps the status block, headings and buttons in step with the game
 * controller. The constructor builds the title and status block, then the buttons, then the groups
 * that place those buttons in rows, and ends with refresh(), which fills in texts and states. A
 * click only calls a controller operation or the finishSetup callback; it does not change the
 * panel itself. Nothing here listens to the controller, so refresh() has to be called again after
 * its state changes. One flag, setupMode(), decides which of the two groups is live.
 */
#include "ui/game/study_panel.h"

#include "core/go_game.h"
#include "toolkit/tasks.h"
#include "ui/board/stone_disc.h"
#include "ui/game/game_commands.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using theme::Role;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The panel button

PanelButton::PanelButton(const QString &label, Leading leading, bool compact, QWidget *parent)
    : PaintedButton(parent), leading_(leading), compact_(compact)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(font(), compact ? 13 : 14, QFont::DemiBold));
}

void PanelButton::setHighlighted(bool on)
{
    // refresh() sets every button each time it runs, so the comparison keeps unchanged buttons
    // from repainting.
    if (highlighted_ != on) {
        highlighted_ = on;
        update();
    }
}

void PanelButton::setRinged(bool on)
{
    if (ringed_ != on) {
        ringed_ = on;
        update();
    }
}

QSize PanelButton::sizeHint() const
{
    // The icon sizes must match those in paintEvent(). A compact label 40 px wide gives 40 + 16 +
    // 22 = 78 px; painting takes 12 for the sides, 16 for the icon and 5 for the gap, which leaves
    // 45, so at this width the label is not shortened.
    const int icon = compact_ ? 16 : 18;
    return {fontMetrics().horizontalAdvance(text()) + icon + (compact_ ? 22 : 30), compact_ ? 34 : 40};
}

QSize PanelButton::minimumSizeHint() const
{
    // Narrower than most labels need, so a tight row can squeeze its buttons; paintEvent() then
    // shortens the label with an ellipsis.
    return {compact_ ? 44 : 56, sizeHint().height()};
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp and is
    // not cut off at the widget's edge.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fg;
    if (highlighted_) {
        // Disabled, a filled button reads as the card's disabled primary: grey ink on light grey.
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(on ? Role::accent : Role::borderStrong));
        fg = theme::color(on ? Role::onAccent : Role::mutedText);
    } else {
        fg = theme::color(on ? Role::accent : Role::disabledText);
        p.setPen(QPen(on ? theme::color(Role::accent, 0x99) : theme::color(Role::border), 1));
        p.setBrush(theme::color(Role::surface));
    }
    p.drawRoundedRect(body, 9, 9);

    const double icon = compact_ ? 16 : 18;
    const double gap = compact_ ? 5 : 7;
    const QFontMetrics fm(font());
    // Keeps 6 px free on each side.
    const double room = width() - 12;
    // On a very narrow button the room left for text would be negative; it is held at 0.
    const QString shown = fm.elidedText(text(), Qt::ElideRight, int(std::max(0.0, room - icon - gap)));
    const double content = icon + gap + fm.horizontalAdvance(shown);
    // Icon and label are centred as one block, but never start left of 6 px. A compact button 100
    // px wide with a 40 px label has 61 px of content and starts at 19.5.
    const double x = std::max(6.0, (width() - content) / 2);
    const QRectF iconBox(x, (height() - icon) / 2, icon, icon);
    if (const auto *stone = std::get_if<Stone>(&leading_)) {
        const QPointF c = iconBox.center();
        if (ringed_) {
            // On a filled button the ring takes the ink colour so that it stands out. In a 16 px
            // icon its radius is 6.72 and the disc's is 4.8, which leaves a gap of just under 1 px
            // between them.
            p.setPen(QPen(highlighted_ && on ? theme::color(Role::onAccent, 200) : theme::color(Role::accentLine), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, icon * 0.42, icon * 0.42);
        }
        // The disc keeps its stone colour and does not use fg, so the disabled state is shown by
        // passing 0.45 in place of 1.0.
        paintDisc(p, c, icon * 0.3, *stone == Stone::black, on ? 1.0 : 0.45);
    } else {
        // Leading holds either a Stone or an Icon, so this get cannot fail here. A third
        // alternative would need its own branch, because std::get throws on a mismatch.
        paintIcon(p, std::get<Icon>(leading_), iconBox, fg);
    }
    p.setPen(fg);
    p.drawText(QRectF(x + icon + gap, 0, width() - x - icon - gap, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---------------------------------------------------------------------------------------------
// The panel

class StudyPanel::Disc : public QWidget {
public:
    // The disc has radius 6, so a 14 px square leaves 1 px around it for smooth edges.
    explicit Disc(QWidget *parent) : QWidget(parent) { setFixedSize(14, 14); }
    // A plain field: after changing it the caller must also call update(), as refresh() does.
    bool black = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintDisc(p, QRectF(rect()).center(), 6, black);
    }
};

// The thin line that fills the row beside a group's heading. `lit` marks the group in use and,
// like the disc's colour, needs an update() from whoever changes it.
class StudyPanel::Rule : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme::color(lit ? Role::accentLine : Role::border));
    }
};

// `look` is the label's colour by role in the style sheet ("body", "muted", "accent", "faint").

int StudyPanel::contentHeight() const
{
    // Finds the scrolled widget by the name the constructor gives it, so both places must use the
    // same string. The panel's own hint would come from the scroll area, which limits its hint and
    // can be shorter than the content.
    const auto *content = findChild<QWidget *>(QStringLiteral("studyPanelContent"));
    return content ? content->sizeHint().height() : sizeHint().height();
}

StudyPanel::StudyPanel(GameController *c, std::function<void()> finishSetup, bool twoColumn, QWidget *parent)
    : QWidget(parent), c_(c)
{
    setObjectName(twoColumn ? QStringLiteral("studyPanelTwoColumn") : QStringLiteral("studyPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off the buttons shrink
    // instead of being scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Created without a parent because setWidget() below takes ownership.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("studyPanelContent"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(8);

    column->addLayout(buildTitle(content));
    column->addWidget(buildStatus(content));
    // Must come before buildGroups(), which takes the buttons out of the map filled here.
    // finishSetup is moved away and is empty or unspecified afterwards.
    buildButtons(content, std::move(finishSetup));
    buildGroups(column, content, twoColumn);
    column->addStretch(1);
    // Has to stay last: it uses the labels, rules and buttons created by all the steps above.
    refresh();
}

QHBoxLayout *StudyPanel::buildTitle(QWidget *content)
{
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *school = new QLabel(content);
    school->setFixedSize(20, 20);
    {
        // 40 device pixels at a ratio of 2 make a 20 px picture that stays sharp on dense screens.
        // It is painted once, so a later change of the accent colour would not reach it.
        QPixmap pix(40, 40);
        pix.setDevicePixelRatio(2);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        paintIcon(p, Icon::school, QRectF(0, 0, 20, 20), theme::color(Role::accent));
        // The painter must let go of the pixmap before the label copies it.
        p.end();
        school->setPixmap(pix);
    }
    title->addWidget(school);
    title->addWidget(kit::lookLabel(QStringLiteral("做题模式"), 15, QFont::Bold, "body", content), 1);
    return title;
}

QWidget *StudyPanel::buildStatus(QWidget *content)
{
    // A block of fixed height, so that the panel does not jump between states.
    auto *status = new QWidget(content);
    // Both rows must fit in the 44 px between the top and bottom margins; a larger font needs a
    // larger number here.
    status->setFixedHeight(52);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 4, 0, 4);
    statusColumn->setSpacing(4);
    auto *turnRow = new QHBoxLayout;
    turnRow->setSpacing(6);
    turnDisc_ = new Disc(status);
    turnRow->addWidget(turnDisc_);
    status_ = kit::lookLabel(QString(), 14, QFont::DemiBold, "body", status);
    status_->setObjectName(QStringLiteral("studyStatus"));
    turnRow->addWidget(status_, 1);
    statusColumn->addLayout(turnRow);
    capturesRow_ = new QWidget(status);
    auto *capturesLine = new QHBoxLayout(capturesRow_);
    capturesLine->setContentsMargins(0, 0, 0, 0);
    capturesLine->setSpacing(8);
    capturesLine->addWidget(kit::lookLabel(QStringLiteral("提子"), 12, QFont::Normal, "muted", capturesRow_));
    captures_ = kit::lookLabel(QString(), 13, QFont::Medium, "body", capturesRow_);
    captures_->setObjectName(QStringLiteral("studyCaptures"));
    capturesLine->addWidget(captures_, 1);
    statusColumn->addWidget(capturesRow_);
    // Holds the turn row at the top when refresh() hides the captures row.
    statusColumn->addStretch(1);
    return status;
}

void StudyPanel::buildButtons(QWidget *content, std::function<void()> finishSetup)
{
    // The click handlers keep this pointer, not the panel, so the controller must live as long as
    // the buttons can be clicked.
    GameController *c = c_;
    // Creates a button, connects it and files it under its key, but puts it in no layout. Every
    // key that refresh() reads must be made here, because map::at() throws for a missing one.
    auto make = [&](Key key, const char *name, const QString &text, PanelButton::Leading leading,
                    std::function<void()> action) {
        auto *b = new PanelButton(text, leading, true, content);
        b->setObjectName(QStringLiteral("study_") + QLatin1String(name));
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        buttons_[key] = b;
    };
    make(Key::black, "black", QStringLiteral("黑子"), Stone::black, [c] { c->setSetupBrush(Stone::black); });
    make(Key::white, "white", QStringLiteral("白子"), Stone::white, [c] { c->setSetupBrush(Stone::white); });
    // Erasing is just another brush, one that places Stone::empty.
    make(Key::eraser, "eraser", QStringLiteral("擦掉"), Icon::backspace, [c] { c->setSetupBrush(Stone::empty); });
    make(Key::undoSetup, "undoSetup", QStringLiteral("撤回"), Icon::undo, [c] { c->undoSetup(); });
    make(Key::clear, "clear", QStringLiteral("清空"), Icon::sweep, [c] { c->clearSetupBoard(); });
    make(Key::done, "done", QStringLiteral("摆好了"), Icon::check, std::move(finishSetup));
    make(Key::undo, "undo", QStringLiteral("悔棋"), Icon::undo,
         [c] { c->startShown(c->undo(), QStringLiteral("悔棋")); });
    make(Key::restart, "restart", QStringLiteral("重来"), Icon::refresh, [c] { c->restartProblem(); });
    make(Key::next, "next", QStringLiteral("换一题"), Icon::grid, [c] { c->studyNextProblem(); });
}

void StudyPanel::buildGroups(QVBoxLayout *column, QWidget *content, bool twoColumn)
{
    // The buttons under two headings, "摆棋" and "走棋", in one column or side by side.
    auto heading = [&](const QString &text, QLabel *&word, Rule *&rule) {
        // The label and the line are handed back through the reference parameters, since refresh()
        // restyles both later.
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        word = kit::lookLabel(text, 12.5, QFont::Bold, "muted", content);
        row->addWidget(word);
        rule = new Rule(content);
        row->addWidget(rule, 1, Qt::AlignVCenter);
        return row;
    };
    // Equal stretch gives the buttons of a row equal shares of its width, and a single button the
    // whole row.
    auto rowOf = [&](std::initializer_list<Key> keys) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        for (Key k : keys)
            row->addWidget(buttons_[k], 1);
        return row;
    };
    auto *setupGroup = new QVBoxLayout;
    setupGroup->setSpacing(6);
    setupGroup->addLayout(heading(QStringLiteral("摆棋"), setupHeading_, setupRule_));
    auto *playGroup = new QVBoxLayout;
    playGroup->setSpacing(6);
    playGroup->addLayout(heading(QStringLiteral("走棋"), playHeading_, playRule_));
    if (!twoColumn) {
        setupGroup->addLayout(rowOf({Key::black, Key::white, Key::eraser}));
        setupGroup->addLayout(rowOf({Key::undoSetup, Key::clear}));
        setupGroup->addLayout(rowOf({Key::done}));
        playGroup->addLayout(rowOf({Key::undo}));
        playGroup->addLayout(rowOf({Key::restart, Key::next}));
        column->addLayout(setupGroup);
        // The layout already puts its own 8 px between the groups, so 4 more are added to make 12.
        column->addSpacing(12 - column->spacing());
        column->addLayout(playGroup);
    } else {
        // Each group has three rows here, so the rows of the two columns lie side by side.
        setupGroup->addLayout(rowOf({Key::black, Key::white}));
        setupGroup->addLayout(rowOf({Key::eraser, Key::undoSetup}));
        setupGroup->addLayout(rowOf({Key::clear, Key::done}));
        playGroup->addLayout(rowOf({Key::undo}));
        playGroup->addLayout(rowOf({Key::restart}));
        playGroup->addLayout(rowOf({Key::next}));
        auto *columns = new QHBoxLayout;
        columns->setSpacing(14);
        columns->addLayout(setupGroup, 1);
        playGroup->addStretch(1);
        columns->addLayout(playGroup, 1);
        column->addLayout(columns);
    }
}

// Returns what the label shows, which is as recent as the last refresh().
QString StudyPanel::statusText() const
{
    return status_->text();
}

QString StudyPanel::capturesText() const
{
    return captures_->text();
}

void StudyPanel::refresh()
{
    const GameController &c = *c_;
    const bool setup = c.setupMode();
    // Any value other than white counts as Black to play, including Stone::empty.
    const bool blackToPlay = c.game()->toPlay() != Stone::white;
    const int moves = int(c.game()->moves().size());
    turnDisc_->setVisible(!setup);
    turnDisc_->black = blackToPlay;
    turnDisc_->update();
    status_->setText(setup ? QStringLiteral("摆棋中 · 点棋盘放子") : turnText(blackToPlay, moves));
    capturesRow_->setVisible(!setup);
    captures_->setText(QStringLiteral("黑 %1 · 白 %2").arg(c.capturedByBlack()).arg(c.capturedByWhite()));

    // Highlight and enabled are independent. Outside setup the undo button stays highlighted even
    // when there is nothing to undo, and paintEvent() then fills it grey instead of with the
    // accent colour.
    auto set = [&](Key key, bool highlighted, bool enabled) {
        PanelButton *b = buttons_.at(key);
        b->setHighlighted(highlighted);
        b->setEnabled(enabled);
    };
    set(Key::black, setup && c.setupBrush() == Stone::black, setup);
    set(Key::white, setup && c.setupBrush() == Stone::white, setup);
    set(Key::eraser, setup && c.setupBrush() == Stone::empty, setup);
    // Only these two can show a ring: the eraser leads with an icon, and paintEvent() draws rings
    // around stones only.
    buttons_.at(Key::black)->setRinged(setup && c.setupBrush() == Stone::black);
    buttons_.at(Key::white)->setRinged(setup && c.setupBrush() == Stone::white);
    set(Key::undoSetup, false, c.canUndoSetup());
    set(Key::clear, false, setup);
    set(Key::done, setup, setup);
    set(Key::undo, !setup, !setup && c.canUndo());
    set(Key::restart, false, !setup && moves > 0);
    set(Key::next, false, !setup);

    // Exactly one heading and its line are lit at a time, following the same flag as the buttons
    // below them.
    theme::setLook(setupHeading_, setup ? "accent" : "faint");
    theme::setLook(playHeading_, !setup ? "accent" : "faint");
    setupRule_->lit = setup;
    playRule_->lit = !setup;
    setupRule_->update();
    playRule_->update();
}
