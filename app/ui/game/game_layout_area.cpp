#include "ui/game/game_layout_area.h"

#include "ui/board/board_toolbars.h"
#include "ui/board/board_view.h"
#include "ui/game/control_buttons.h"
#include "ui/game/control_panels.h"
#include "ui/game/side_panels.h"
#include "ui/game/status_panels.h"
#include "ui/game/study_panel.h"
#include "ui/kit/buttons.h"
#include "ui/kit/rounded_box.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// A widget that only paints a colour (the drawer's scrim, the tap catcher).
class GameLayoutArea::Plain : public QWidget {
    Q_OBJECT
public:
    Plain(QColor color, QWidget *parent) : QWidget(parent), color_(color) {}
    std::function<void()> onTap;
    void setColor(QColor color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (color_.alpha())
            QPainter(this).fillRect(rect(), color_);
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (onTap)
            onTap();
        e->accept();
    }

private:
    QColor color_;
};

// The drawer's body: the page colour with rounded top corners and a shadow while open.
class GameLayoutArea::Drawer : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool open = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor page = theme::color(theme::Role::page);
        if (!open) {
            p.fillRect(rect(), page);
            p.fillRect(QRect(0, 0, width(), 1), theme::color(theme::Role::border));
            return;
        }
        for (int i = 1; i <= 4; ++i)
            p.fillRect(QRect(0, i - 1, width(), 1), theme::color(theme::Role::shadow, 8));
        QPainterPath body;
        body.addRoundedRect(QRectF(0, 2, width(), height() + 20), 16, 16);
        p.fillPath(body, page);
    }
};

GameLayoutArea::GameLayoutArea(const ScreenActions &actions, QWidget *parent) : QWidget(parent), actions_(actions)
{
    setObjectName(QStringLiteral("layoutArea"));
    buildBoard();
    buildLeftColumn();
    buildRightColumn();
    buildPortrait();
    buildFocusMode();
    hideAll();
}

// The board and the line of facts over it.
void GameLayoutArea::buildBoard()
{
    board_ = new BoardView(this);
    board_->onTap = [this](QPointF at, QSizeF canvas) {
        if (actions_.tapBoard)
            actions_.tapBoard(at, canvas);
    };
    board_->onConfirm = [this] {
        if (actions_.commitPending)
            actions_.commitPending();
    };
    info_ = new BoardInfoBar(this);
}

// The status and control cards in a scrolling column, or the narrow rail in their place.
void GameLayoutArea::buildLeftColumn()
{
    leftScroll_ = new QScrollArea(this);
    leftScroll_->setObjectName(QStringLiteral("leftColumn"));
    leftScroll_->setFrameShape(QFrame::NoFrame);
    leftScroll_->setWidgetResizable(true);
    leftScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll_->setFocusPolicy(Qt::ClickFocus);  // no Tab stop: Tab stops at the cards' controls, which it scrolls to
    auto *leftContent = new QWidget;
    leftContent->setObjectName(QStringLiteral("leftColumnContent"));
    leftContent->setAutoFillBackground(false);
    auto *leftColumn = new QVBoxLayout(leftContent);
    leftColumn->setContentsMargins(12, 8, 6, 12);
    leftColumn->setSpacing(10);
    // In place before the cards go in: moving a built tree under a new parent polishes all of it again.
    leftScroll_->setWidget(leftContent);
    leftScroll_->viewport()->setAutoFillBackground(false);
    statusCard_ = new StatusCard(
        actions_,
        [this] {
            flags_.leftRail = !flags_.leftRail;
            relayout();
        },
        leftContent);
    leftColumn->addWidget(statusCard_);
    controlCard_ = new ControlCard(actions_, leftContent);
    leftColumn->addWidget(controlCard_);
    leftSlot_ = new QVBoxLayout;
    leftColumn->addLayout(leftSlot_);
    leftColumn->addStretch(1);

    leftRail_ = new LeftRail(
        actions_,
        [this] {
            flags_.leftRail = !flags_.leftRail;
            relayout();
        },
        this);
}

// The coach's column, or its rail when collapsed.
void GameLayoutArea::buildRightColumn()
{
    right_ = new RightColumn(
        [this] {
            flags_.rightCollapsed = true;
            relayout();
        },
        this);
    rightRail_ = new RightRail(
        [this] {
            flags_.rightCollapsed = false;
            relayout();
        },
        this);
}

// Portrait: the status bar, the action bar, and the drawer that carries the right column.
void GameLayoutArea::buildPortrait()
{
    portraitStatus_ = new PortraitStatusBar(
        actions_, [this] { collapseAiPanel(); }, this);
    actionBar_ = new PortraitActionBar(actions_, this);

    scrim_ = new Plain(theme::color(theme::Role::shadow, 0), this);
    scrim_->setObjectName(QStringLiteral("drawerScrim"));
    scrim_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tapCatcher_ = new Plain(theme::color(theme::Role::shadow, 0), this);
    tapCatcher_->setObjectName(QStringLiteral("drawerTapCatcher"));
    tapCatcher_->onTap = [this] {
        if (model_.variationShown && actions_.stopVariation)
            actions_.stopVariation();
        else
            collapseAiPanel();
    };

    drawer_ = new Drawer(this);
    drawer_->setObjectName(QStringLiteral("aiDrawer"));
    auto *drawerColumn = new QVBoxLayout(drawer_);
    drawerColumn->setContentsMargins(0, 0, 0, 0);
    drawerColumn->setSpacing(0);
    auto *handleRow = new QHBoxLayout;
    kit::RoundedBox::Look handle;
    handle.fill = theme::Role::borderStrong;
    handle.radius = 2;
    handle.shape = QSizeF(36, 4);
    handle.top = 5;
    drawerHandle_ = new kit::RoundedBox(handle, drawer_);
    drawerHandle_->setObjectName(QStringLiteral("drawerHandle"));
    drawerHandle_->setFixedHeight(14);
    drawerHandle_->setCursor(Qt::SizeVerCursor);
    drawerHandle_->installEventFilter(this);
    handleRow->addWidget(drawerHandle_, 1);
    // Not in the row: it sits at the end of the panel's title row (layoutPortrait).
    drawerClose_ =
        new kit::IconButton(Icon::close, 24, QStringLiteral("收起"), kit::IconButton::Look::onPanel, drawer_);
    drawerClose_->setObjectName(QStringLiteral("drawerCloseButton"));
    connect(drawerClose_, &QAbstractButton::clicked, this, [this] { collapseAiPanel(); });
    drawerColumn->addLayout(handleRow);
}

// Focus mode: the status pill over the board and the way out.
void GameLayoutArea::buildFocusMode()
{
    kit::RoundedBox::Look pill;  // no radius: as round as the pill is high
    pill.fill = theme::Role::onAccent;
    pill.fillAlpha = 150;
    focusPill_ = new kit::RoundedBox(pill, this);
    focusPill_->setObjectName(QStringLiteral("focusStatusPill"));
    auto *pillRow = new QHBoxLayout(focusPill_);
    pillRow->setContentsMargins(12, 6, 14, 6);
    pillRow->setSpacing(8);
    focusMark_ = new TurnMark(12, focusPill_);
    pillRow->addWidget(focusMark_);
    focusText_ = new QLabel(focusPill_);
    focusText_->setObjectName(QStringLiteral("focusStatusText"));
    focusText_->setTextFormat(Qt::PlainText);  // the title may carry a record's result
    focusText_->setFont(theme::font(font(), 13, QFont::DemiBold));
    theme::setLook(focusText_, "body");
    pillRow->addWidget(focusText_);
    focusExit_ = new kit::IconButton(Icon::exitFullscreen, 34, QStringLiteral("退出专注模式（Esc）"),
                                     kit::IconButton::Look::onPanel, this);
    focusExit_->setObjectName(QStringLiteral("focusExitButton"));
    focusExit_->setFilled(true);
    connect(focusExit_, &QAbstractButton::clicked, this, [this] {
        if (leaveFocusMode)
            leaveFocusMode();
    });
}

void GameLayoutArea::refresh(const ScreenModel &model)
{
    model_ = model;
    BoardPainter painter(model.board);
    board_->setPainter(std::move(painter));
    board_->setConfirmVisible(model.confirmVisible);
    board_->setLoadingMove(model.loadingRecommendedAt);
    info_->refresh(model);
    const bool compactChips = window()->width() < 560;
    statusCard_->refresh(model, compactChips);
    controlCard_->refresh(model);
    portraitStatus_->refresh(model, compactChips);
    actionBar_->refresh(model);
    focusMark_->refresh(model.aiThinking, false, model.blackToPlay, true);
    focusText_->setText(focusPillText(model.title, model.aiThinking));
    relayout();
}

void GameLayoutArea::setStateBars(StateBars *strip, StateBars *stack)
{
    stateStrip_ = strip;
    stateStack_ = stack;
    relayout();
}

void GameLayoutArea::setStudyPortraitPanel(StudyPanel *panel)
{
    studyPortrait_ = panel;
    relayout();
}

std::vector<QWidget *> GameLayoutArea::arrangedWidgets() const
{
    std::vector<QWidget *> all{info_,           leftScroll_, leftRail_,   right_,      rightRail_,
                               portraitStatus_, actionBar_,  scrim_,      tapCatcher_, drawer_,
                               focusPill_,      focusExit_,  stateStrip_, stateStack_, studyPortrait_};
    std::erase(all, nullptr);
    return all;
}

void GameLayoutArea::hideAll()
{
    for (QWidget *w : arrangedWidgets())
        w->hide();
}

void GameLayoutArea::place(QWidget *w)
{
    placed_.push_back(w);
}

void GameLayoutArea::resizeEvent(QResizeEvent *)
{
    relayout();
}

void GameLayoutArea::relayout()
{
    const auto next = layout::chooseArrangement(width(), height(), flags_.focusMode);
    const bool turned = next != arrangement_;
    arrangement_ = next;
    if (turned && onArrangementChanged)
        onArrangementChanged(next);
    // Each pass lists what it places; only what leaves the arrangement is hidden. Hiding a widget
    // that stays (even for a moment) would close an open popup inside it and move the focus.
    QWidget *focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    placed_.clear();
    switch (arrangement_) {
    case layout::Arrangement::focus:
        layoutFocus();
        break;
    case layout::Arrangement::landscape:
        layoutLandscape();
        break;
    case layout::Arrangement::portrait:
        layoutPortrait();
        break;
    }
    for (QWidget *w : arrangedWidgets())
        if (std::find(placed_.begin(), placed_.end(), w) == placed_.end())
            w->hide();
    for (QWidget *w : placed_)
        w->show();
    if (focused && !focused->isVisible())
        keepFocusFrom(focused);
    const bool shut = arrangement_ == layout::Arrangement::portrait && flags_.drawerRatio == 0;
    if (shut != drawerShut_) {
        drawerShut_ = shut;
        if (onDrawerShutChanged)
            onDrawerShutChanged(shut);
    }
}

// The focus of a control that left the arrangement goes to the toggle that brings it back, when
// it was the other toggle, and else to the area itself: never on to whatever control comes next,
// where a Space meant for the gone one would set off something else ("AI 支招").
void GameLayoutArea::keepFocusFrom(QWidget *gone)
{
    static const std::pair<QLatin1String, QLatin1String> kCounterparts[] = {
        {QLatin1String("railToggle"), QLatin1String("railExpandToggle")},
        {QLatin1String("railExpandToggle"), QLatin1String("railToggle")},
        {QLatin1String("rightCollapseButton"), QLatin1String("rightExpandButton")},
        {QLatin1String("rightExpandButton"), QLatin1String("rightCollapseButton")},
    };
    for (const auto &[from, to] : kCounterparts) {
        if (gone->objectName() != from)
            continue;
        if (auto *other = findChild<QWidget *>(to); other && other->isVisible()) {
            other->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void GameLayoutArea::layoutFocus()
{
    const double top = 8;
    focusPill_->adjustSize();
    focusPill_->move(16, int(top));
    place(focusPill_);
    const int centred = (focusPill_->height() - focusExit_->height()) / 2;  // whole pixels
    focusExit_->move(width() - 16 - focusExit_->width(), int(top) + centred);
    place(focusExit_);
    int boardTop = int(top + std::max(focusPill_->height(), focusExit_->height()));
    if (stateStack_ && stateStack_->any()) {
        // The board view's column: 8 px of padding, then each toolbar followed by 8 px.
        const int stackH = stateStack_->stackHeight();
        stateStack_->setGeometry(4, boardTop + 8, width() - 8, stackH);
        place(stateStack_);
        stateStack_->raise();
        boardTop += stackH;
    }
    board_->setAlignCentre(false);
    board_->setGeometry(0, boardTop, width(), height() - boardTop);
}

void GameLayoutArea::layoutLandscape()
{
    const auto c = layout::landscapeColumns({double(width()), double(height()), model_.commands.studyMode,
                                             model_.commands.reviewing, flags_.leftRail, flags_.rightCollapsed});
    const int H = height();
    const int L = int(c.left);
    const int R = int(c.right);
    if (L > 0) {
        QWidget *left = c.rail ? static_cast<QWidget *>(leftRail_) : leftScroll_;
        if (c.rail)
            leftRail_->refresh(model_, c.railToggle);
        left->setGeometry(0, 0, L, H);
        place(left);
        if (!c.rail && onFullLeftColumn)
            onFullLeftColumn();
    }
    const int centreWidth = width() - L - R;
    const auto centre = layout::centerColumn(centreWidth, H);
    const int infoHeight = centre.infoBar ? 38 : 0;
    board_->setAlignCentre(false);
    // The board view's own padding (8 above, 12 below) sits inside its area.
    const int boardArea = std::min(H - infoHeight, int(centre.board) + 20);
    board_->setGeometry(L, 0, centreWidth, centre.infoBar ? boardArea : H);
    if (centre.infoBar) {
        info_->setGeometry(L, boardArea, centreWidth, 38);
        place(info_);
    }
    QWidget *rightSide = flags_.rightCollapsed ? static_cast<QWidget *>(rightRail_) : right_;
    if (right_->parentWidget() != this)
        right_->setParent(this);
    right_->refresh(model_.analysing, model_.analyseProgress, c.collapsible, false,
                    model_.commands.studyMode && !model_.commands.reviewing);
    // A board toolbar sits in a 56-px strip under the right column's panel, its bottom level with
    // the board's; none in study mode outside review (the study panel has the same controls).
    const bool strip = stateStrip_ && stateStrip_->any() && !flags_.rightCollapsed
                       && !(model_.commands.studyMode && !model_.commands.reviewing);
    const int stripTop = H - int(c.barLift) - 56;
    rightSide->setGeometry(width() - R, 0, R, strip ? std::max(0, stripTop) : H);
    place(rightSide);
    rightSide->raise();
    if (strip) {
        stateStrip_->setBarBackground(false);
        stateStrip_->setBottomPad(0);
        stateStrip_->setGeometry(width() - R, stripTop, R, 56);
        place(stateStrip_);
        stateStrip_->raise();
    }
}

void GameLayoutArea::layoutPortrait()
{
    if (studyPortrait_ && model_.commands.studyMode && !model_.commands.reviewing) {
        layoutStudyPortrait();
        return;
    }
    const double W = width();
    const double H = height();
    const bool showActions = !model_.commands.reviewing || model_.stateBar;
    const auto p = layout::portraitLayout({W, H, bottomInset, keyboardInset, flags_.drawerRatio, showActions});
    flags_.drawerMax = p.drawerMax;
    flags_.pageHeight = H;
    const double statusH = layout::kPortraitStatusBar;
    const int statusW = int(p.statusWidth);
    portraitStatus_->setGeometry(int((W - statusW) / 2), 0, statusW, int(statusH));
    place(portraitStatus_);

    const double bottomBlock = layout::kDrawerPeek + (showActions ? p.actionBar : bottomInset);
    const double areaH = std::max(0.0, H - statusH - bottomBlock);
    // The board box of side b, centred in the area and clipped when the area is shorter.
    const double boxH = std::min(areaH, p.board);
    board_->setAlignCentre(true);
    board_->setGeometry(int((W - p.board) / 2), int(statusH + (areaH - boxH) / 2), int(p.board), int(boxH));

    const bool open = p.open || keyboardInset > 0;
    if (open) {
        scrim_->setGeometry(0, int(statusH), int(W), int(areaH));
        scrim_->setColor(theme::color(theme::Role::shadow, int(0.28 * 255)));
        place(scrim_);
        scrim_->raise();
    }
    if (showActions && stateStrip_ && stateStrip_->any()) {
        // A board toolbar takes the action bar's place.
        stateStrip_->setBarBackground(true);
        stateStrip_->setBottomPad(bottomInset / 2);
        stateStrip_->setGeometry(0, int(H - p.actionBar), int(W), int(p.actionBar));
        place(stateStrip_);
        stateStrip_->raise();
    } else if (showActions) {
        actionBar_->setGeometry(0, int(H - p.actionBar), int(W), int(p.actionBar));
        place(actionBar_);
    }
    const double drawerTop = H - p.drawerBottom - p.drawerHeight;
    if (open && !model_.boardWantsTaps) {
        tapCatcher_->setGeometry(0, int(statusH), int(W), int(std::max(0.0, drawerTop - statusH)));
        place(tapCatcher_);
        tapCatcher_->raise();
    }
    drawer_->open = open;
    drawerClose_->setVisible(open);
    if (right_->parentWidget() != drawer_) {
        right_->setParent(drawer_);
        static_cast<QVBoxLayout *>(drawer_->layout())->addWidget(right_, 1);
    }
    right_->refresh(model_.analysing, model_.analyseProgress, false, true);
    place(right_);
    // Whole pixels from both edges, so that a drawer on the bottom ends on the last row of pixels.
    const int drawerBottom = int(std::lround(H - p.drawerBottom));
    drawer_->setGeometry(0, int(drawerTop), int(W), drawerBottom - int(drawerTop));
    place(drawer_);
    drawer_->layout()->activate();
    drawerClose_->move(right_->mapTo(drawer_, right_->titleRowEnd(drawerClose_->size())));
    drawerClose_->raise();
    drawer_->raise();
}

void GameLayoutArea::layoutStudyPortrait()
{
    // The board (centred, its toolbar under it), then the study panel in two columns. The board
    // gives up height for the toolbar and for every row of the panel, so nothing needs scrolling.
    const double W = width();
    const double H = height();
    const bool toolbar = stateStrip_ && stateStrip_->any();
    const double below = (toolbar ? 48 : 0) + 4 + studyPortrait_->contentHeight() + bottomInset + 12;
    const double box = std::max(0.0, std::min(W - 8, H - 20 - std::max(280.0, below)));
    const int boardH = int(box) + 20;  // the board view's padding: 8 above, 12 below
    board_->setAlignCentre(true);
    board_->setGeometry(0, 0, int(W), boardH);
    int y = boardH;
    if (toolbar) {
        stateStrip_->setBarBackground(false);
        stateStrip_->setBottomPad(0);
        stateStrip_->setGeometry(0, y - 8, int(W), 56);
        place(stateStrip_);
        stateStrip_->raise();
        y += 48;
    }
    studyPortrait_->setGeometry(16, y + 4, std::max(0, int(W) - 32),
                                std::max(0, int(H) - y - 4 - int(bottomInset) - 12));
    place(studyPortrait_);
}

void GameLayoutArea::collapseAiPanel()
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (flags_.drawerRatio != 0) {
        flags_.drawerRatio = 0;
        relayout();
    }
}

void GameLayoutArea::expandAiPanel()
{
    if (!isVisible() || flags_.drawerRatio > 0)
        return;
    flags_.drawerRatio = layout::drawerOpenFraction(flags_.drawerMax, flags_.pageHeight);
    relayout();
}

void GameLayoutArea::dragDrawer(double dy)
{
    const double page = window()->height() > 0 ? window()->height() : 1;
    flags_.drawerRatio = layout::dragDrawer(flags_.drawerRatio, dy, page, flags_.drawerMax);
    relayout();
}

void GameLayoutArea::releaseDrawer(double velocity)
{
    const double target = layout::settleDrawer(flags_.drawerRatio, velocity, flags_.drawerMax);
    if (target != flags_.drawerRatio) {
        flags_.drawerRatio = target;
        relayout();
    }
}

bool GameLayoutArea::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != drawerHandle_
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);  // only mouse events get here
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    switch (type) {
    case QEvent::MouseButtonPress:
        dragStartY_ = lastDragY_ = mouse->globalPosition().y();
        lastDragTime_ = now;
        dragVelocity_ = 0;
        return true;
    case QEvent::MouseMove: {
        const double y = mouse->globalPosition().y();
        if (now > lastDragTime_)
            dragVelocity_ = (y - lastDragY_) * 1000.0 / double(now - lastDragTime_);
        dragDrawer(y - lastDragY_);
        lastDragY_ = y;
        lastDragTime_ = now;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const double y = mouse->globalPosition().y();
        if (std::abs(y - dragStartY_) < 4) {  // a tap: open a shut drawer, shut an open one
            flags_.drawerRatio =
                flags_.drawerRatio > 0 ? 0 : layout::drawerOpenFraction(flags_.drawerMax, flags_.pageHeight);
            relayout();
        } else {
            releaseDrawer(now - lastDragTime_ > 100 ? 0 : dragVelocity_);
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

#include "game_layout_area.moc"
