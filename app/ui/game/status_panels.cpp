/*
 * Shows the game's state in two layouts, a card and a portrait bar, built from the same turn mark,
 * title, result button and chips. Each is built once with its callbacks and then driven by
 * refresh, which passes a screen model down to the parts and mostly switches their visibility.
 * Clicks go the other way, through copies of the action callbacks. The card keeps the rows of its
 * optional parts reserved, while the bar lets its parts close up.
 */
#include "ui/game/status_panels.h"

#include "ui/game/control_buttons.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fitting_label.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The title shows whole at every width the layout gives: a little smaller when it must (a move
// number of three digits), cut with an ellipsis only below that.
FittingLabel *titleLabel(QWidget *parent, qreal size)
{
    auto *label = new FittingLabel(size - 2.5, parent);
    label->setFont(theme::font(parent->font(), size, QFont::Bold));
    // The palette is a copy, so the change takes effect only when it is set back on the label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(theme::Role::text));
    label->setPalette(palette);
    label->setMinimumWidth(10);
    // Ignored makes the layout disregard the title's preferred width, so a long title cannot push
    // the card wider; it takes whatever room is left, down to 10 pixels.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// "查看结果": opens the result dialog again, shown while the game is over and not in review.
QPushButton *resultButton(const ScreenActions &actions, QWidget *parent)
{
    auto *result = new QPushButton(QStringLiteral("查看结果"), parent);
    result->setObjectName(QStringLiteral("showResultButton"));
    result->setCursor(Qt::PointingHandCursor);
    result->setFlat(true);
    // The callback is copied, so the button does not depend on the actions object living on. The
    // parent is the connection's context, which ends the connection with it.
    QObject::connect(result, &QPushButton::clicked, parent, [f = actions.showResult] {
        if (f)
            f();
    });
    // Without a callback the button can still be shown, but disabled. It starts hidden, and the
    // owner's refresh decides when it appears.
    result->setEnabled(bool(actions.showResult));
    result->hide();
    return result;
}

}  // namespace

// Hands back two widgets: the returned line, to be put in a layout, and through value the label
// whose text the caller updates later. The line owns both labels, so the pointer stored in value
// is valid only while the line lives; value itself must not be null.
QWidget *labelLine(const QString &label, QLabel **value, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *name = new QLabel(label, line);
    name->setFont(theme::font(parent->font(), 12));
    theme::setLook(name, "muted");
    row->addWidget(name);
    *value = new QLabel(line);
    (*value)->setFont(theme::font(parent->font(), 13, QFont::Medium));
    theme::setLook(*value, "body");
    row->addWidget(*value, 1);
    return line;
}

TurnMark::TurnMark(int side, QWidget *parent) : QWidget(parent), side_(side)
{
    setFixedSize(side, side);
    // The spinner is as large as the mark and lies over it, so showing or hiding it switches
    // between the animation and the painted mark.
    spinner_ = new Spinner(side, this);
    spinner_->hide();
}

void TurnMark::refresh(bool thinking, bool reviewing, bool blackToPlay, bool flat)
{
    spinner_->setVisible(thinking);
    // Repaints only when something painted here has changed. The spinner needs no part in the
    // test: hiding a child widget makes Qt repaint the area under it.
    if (reviewing_ != reviewing || black_ != blackToPlay || flat_ != flat) {
        reviewing_ = reviewing;
        black_ = blackToPlay;
        flat_ = flat;
        update();
    }
    // The order sets the priority: thinking wins over review, and review over the colour. A mark
    // that is thinking while Black is to play reads "thinking", not "black".
    setProperty("state", thinking ? "thinking" : reviewing ? "review" : blackToPlay ? "black" : "white");
}

void TurnMark::paintEvent(QPaintEvent *)
{
    if (spinner_->isVisible())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free on each side so that the outline is not clipped: a mark of 18 paints
    // in a box of 16.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (reviewing_) {
        paintIcon(p, Icon::timeline, box, theme::color(theme::Role::accent));
        return;
    }
    if (flat_) {
        p.setPen(black_ ? Qt::NoPen : QPen(theme::color(theme::Role::stoneOutline), 1));
        p.setBrush(theme::color(black_ ? theme::Role::stoneBlack : theme::Role::stoneWhite));
        p.drawEllipse(box);
        return;
    }
    // The focal point lies up and to the left of the centre, by 2.72 and 3.2 pixels for a box of
    // 16, which puts the highlight there and makes the stone look round.
    QRadialGradient g(box.center(), box.width() / 2, box.center() - QPointF(box.width() * 0.17, box.height() * 0.2));
    g.setColorAt(0, theme::color(black_ ? theme::Role::stoneBlackShine : theme::Role::stoneWhite));
    g.setColorAt(1, theme::color(black_ ? theme::Role::shadow : theme::Role::stoneWhiteEdge));
    p.setPen(black_ ? Qt::NoPen : QPen(theme::color(theme::Role::stoneOutline), 0.8));
    p.setBrush(g);
    p.drawEllipse(box);
}

QuickActions::QuickActions(const ScreenActions &actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    stop_ = new StatusChip(Icon::stop, QStringLiteral("停止朗读"), this);
    stop_->setObjectName(QStringLiteral("chipStopSpeech"));
    territory_ = new StatusChip(Icon::layersClear, QStringLiteral("隐藏形势"), this);
    territory_->setObjectName(QStringLiteral("chipHideTerritory"));
    lookBack_ = new StatusChip(Icon::close, QStringLiteral("取消回看"), this);
    lookBack_->setObjectName(QStringLiteral("chipClearLookBack"));
    // Each chip keeps its own copy of its callback, and an empty callback makes the click do
    // nothing.
    connect(stop_, &QAbstractButton::clicked, this, [f = actions.stopSpeech] {
        if (f)
            f();
    });
    connect(territory_, &QAbstractButton::clicked, this, [f = actions.hideTerritory] {
        if (f)
            f();
    });
    connect(lookBack_, &QAbstractButton::clicked, this, [f = actions.clearLookBack] {
        if (f)
            f();
    });
    for (StatusChip *chip : {stop_, territory_, lookBack_}) {
        row->addWidget(chip);
        chip->hide();
    }
    // The stretch at the end keeps the visible chips packed to the left, whichever of them are
    // hidden.
    row->addStretch(1);
}

void QuickActions::refresh(const ScreenModel &model, bool compact)
{
    stop_->setVisible(model.speaking);
    territory_->setVisible(model.territoryShown);
    lookBack_->setVisible(model.lookBackPinned);
    for (StatusChip *chip : {stop_, territory_, lookBack_})
        chip->setCompact(compact);
    // Must come after the chips' own visibility is set, because empty() reads it.
    setVisible(!empty());
}

void QuickActions::reserveRow()
{
    // Hidden chips still report a size hint, so the tallest can be found before any is shown.
    int height = 0;
    for (StatusChip *chip : {stop_, territory_, lookBack_})
        height = std::max(height, chip->sizeHint().height());
    setMinimumHeight(height);
    // A minimum height alone would not hold the place, since a layout gives a hidden widget no
    // room unless its policy retains the size. The policy is a copy and has to be set back.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

bool QuickActions::empty() const
{
    // isHidden reports each chip's own flag whatever its parents' state. isVisible would be false
    // for every chip while this row is hidden, so refresh would find the row empty and never show
    // it again.
    return stop_->isHidden() && territory_->isHidden() && lookBack_->isHidden();
}

StatusCard::StatusCard(const ScreenActions &actions, const std::function<void()> &collapseToRail, QWidget *parent)
    : CardFrame(parent)
{
    setObjectName(QStringLiteral("statusCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    mark_ = new TurnMark(18, this);
    top->addWidget(mark_);
    title_ = titleLabel(this, 14.5);
    title_->setObjectName(QStringLiteral("statusTitle"));
    top->addWidget(title_, 1);
    resultButton_ = resultButton(actions, this);
    top->addWidget(resultButton_);
    auto *toggle = new kit::IconButton(Icon::chevronsLeft, 24, QStringLiteral("收起操作栏（棋盘更大）"),
                                       kit::IconButton::Look::onPanel, this);
    toggle->setObjectName(QStringLiteral("railToggle"));
    connect(toggle, &QAbstractButton::clicked, this, [collapseToRail] { collapseToRail(); });
    top->addWidget(toggle);
    column->addLayout(top);

    leadLine_ = labelLine(QStringLiteral("形势"), &lead_, this);
    lead_->setObjectName(QStringLiteral("leadText"));
    column->addWidget(leadLine_);
    QLabel *captures = nullptr;
    column->addWidget(labelLine(QStringLiteral("提子"), &captures, this));
    captures_ = captures;
    captures_->setObjectName(QStringLiteral("capturesText"));
    chips_ = new QuickActions(actions, this);
    column->addWidget(chips_);
    // The lead line and the chips come and go while a game goes on; their rows stay reserved so
    // that the command buttons under the card never move under the player's pointer.
    // (The hidden lead line holds a lead's text, so that its reserved row is as tall as a shown one.)
    QSizePolicy leadPolicy = leadLine_->sizePolicy();
    leadPolicy.setRetainSizeWhenHidden(true);
    leadLine_->setSizePolicy(leadPolicy);
    lead_->setText(leadText(0));
    leadLine_->hide();
    chips_->reserveRow();
}

void StatusCard::refresh(const ScreenModel &m, bool compactChips)
{
    // The flat argument is left at its default, so the card paints the shaded stone.
    mark_->refresh(m.aiThinking, m.title.reviewing, m.blackToPlay);
    title_->setFullText(statusTitle(m.title));
    resultButton_->setVisible(m.title.over && !m.title.reviewing);
    // Without a lead the label keeps its last text while hidden, so the reserved row does not lose
    // its height.
    leadLine_->setVisible(m.lead.has_value());
    if (m.lead)
        lead_->setText(leadText(*m.lead));
    captures_->setText(QStringLiteral("黑 %1 · 白 %2").arg(m.capturedByBlack).arg(m.capturedByWhite));
    chips_->refresh(m, compactChips);
}

PortraitStatusBar::PortraitStatusBar(const ScreenActions &actions, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("portraitStatusBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(8);
    mark_ = new TurnMark(16, this);
    row->addWidget(mark_);
    title_ = titleLabel(this, 14);
    title_->setObjectName(QStringLiteral("statusTitle"));
    // Replaces the Ignored policy set by titleLabel: in the bar the title takes its natural width,
    // the other parts follow right after it, and the final stretch takes the rest.
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(title_, 0);
    resultButton_ = resultButton(actions, this);
    row->addWidget(resultButton_);
    lead_ = new QLabel(this);
    lead_->setObjectName(QStringLiteral("leadText"));
    lead_->setFont(theme::font(font(), 12.5));
    theme::setLook(lead_, "muted");
    row->addWidget(lead_);
    chips_ = new QuickActions(actions, this);
    row->addWidget(chips_);
    row->addStretch(1);
}

void PortraitStatusBar::refresh(const ScreenModel &m, bool compactChips)
{
    mark_->refresh(m.aiThinking, m.title.reviewing, m.blackToPlay);
    title_->setFullText(statusTitle(m.title));
    resultButton_->setVisible(m.title.over && !m.title.reviewing);
    // No room is reserved here, unlike in the card: when the lead goes, the chips after it move
    // left.
    lead_->setVisible(m.lead.has_value());
    if (m.lead)
        lead_->setText(leadText(*m.lead));
    chips_->refresh(m, compactChips);
}

void PortraitStatusBar::mouseReleaseEvent(QMouseEvent *)
{
    // A left click on a button or chip in the row is consumed by that button, so a tap acts for
    // the rest of the bar. With no callback the bar ignores taps.
    if (onTap_)
        onTap_();
}
