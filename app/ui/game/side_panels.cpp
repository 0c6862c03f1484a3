/*
 * Builds and paints the pieces beside and below the board. The right column holds three rival
 * contents, the study panel, the analysis progress and the slot's top panel, and its refresh picks
 * which one shows; the collapse button floats above them outside the layout. The rail and the info
 * bar paint their own text: the bar's refresh stores ready strings that its paint event later
 * measures and draws, while the rail's content is fixed.
 */
#include "ui/game/side_panels.h"

#include "core/number_text.h"
#include "ui/game/control_buttons.h"
#include "ui/kit/buttons.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

RightColumn::RightColumn(const std::function<void()> &collapse, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rightColumn"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 8, 16, 12);
    column_->setSpacing(6);
    collapse_ = new kit::IconButton(Icon::chevronsRight, 28, QStringLiteral("收起讲解（棋盘更大）"),
                                    kit::IconButton::Look::onPanel, this);
    collapse_->setObjectName(QStringLiteral("rightCollapseButton"));
    // The callback is copied into the lambda because the reference need not outlive the
    // constructor. It is called without a test, so it must hold a target; the rail's callback
    // follows the same rule.
    connect(collapse_, &QAbstractButton::clicked, this, [collapse] { collapse(); });
    // Not in the column: it sits at the right end of the panel's title row (placeCollapse).

    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("reviewLoadingPanel"));
    progress_->setAttribute(Qt::WA_StyledBackground);
    auto *inner = new QVBoxLayout(progress_);
    inner->setAlignment(Qt::AlignCenter);
    inner->setSpacing(12);
    inner->addWidget(new Spinner(28, progress_), 0, Qt::AlignHCenter);
    progressText_ = new QLabel(progress_);
    progressText_->setObjectName(QStringLiteral("reviewLoadingText"));
    progressText_->setFont(theme::font(font(), 14, QFont::DemiBold));
    progressText_->setAlignment(Qt::AlignCenter);
    inner->addWidget(progressText_);
    auto *hint = new QLabel(QStringLiteral("手数越多耗时越长，分析完自动进入复盘"), progress_);
    hint->setFont(theme::font(font(), 12));
    theme::setLook(hint, "muted");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    inner->addWidget(hint);
    // The progress panel, the slot and a study panel all have stretch 1. Hidden widgets take no
    // room in the layout, so the one that shows gets the whole height.
    column_->addWidget(progress_, 1);
    progress_->hide();

    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(0, 0, 0, 0);
    column_->addLayout(slot_, 1);
}

void RightColumn::resizeEvent(QResizeEvent *)
{
    placeCollapse();
}

QPoint RightColumn::titleRowEnd(QSize button) const
{
    // Centred on the title row of the panel below (the chat's row is kTitleRowHeight tall at the
    // column's top margin), flush with the column's right margin.
    constexpr int kTitleRowHeight = 22;
    const QMargins m = column_->contentsMargins();
    // With the landscape margins, a width of 360 and a 28-pixel button, x is 360 - 16 - 28 = 316
    // and y is 8 + (22 - 28) / 2 = 5: a button taller than the row sticks out equally above and
    // below it.
    return {width() - m.right() - button.width(), m.top() + (kTitleRowHeight - button.height()) / 2};
}

void RightColumn::placeCollapse()
{
    collapse_->move(titleRowEnd(collapse_->size()));
    // Panels put into the slot later are stacked above older siblings and would cover the button,
    // so it is raised each time it is placed.
    collapse_->raise();
}

void RightColumn::setStudyPanel(QWidget *panel)
{
    // Adding the panel to the column also makes it this widget's child. It stays hidden until
    // refresh is called with study on.
    study_ = panel;
    column_->addWidget(panel, 1);
    panel->hide();
}

void RightColumn::refresh(bool analysing, double progress, bool collapsible, bool inDrawer, bool study)
{
    // Study mode's panel comes first (not in the drawer); then the analysis progress; then the slot.
    study = study && study_ && !inDrawer;
    // From here on, study is true only if a panel was set and the column is not in the drawer;
    // otherwise a request for study mode falls back to the progress or the slot.
    if (study_)
        study_->setVisible(study);
    collapse_->setVisible(collapsible && !inDrawer && !study);
    progress_->setVisible(analysing && !study);
    // progress is a fraction: 0.42 is shown as 42%. The text is left alone when no analysis runs,
    // since its panel is hidden then.
    if (analysing)
        progressText_->setText(QStringLiteral("正在逐手分析对局 ")
                               + QString::fromStdString(fixedText(progress * 100, 0)) + u'%');
    // The slot's panels stack: the last one put in (the review over the chat) is the one shown.
    for (int i = 0; i < slot_->count(); ++i)
        if (QWidget *w = slot_->itemAt(i)->widget())
            w->setVisible(!analysing && !study && i == slot_->count() - 1);
    if (inDrawer)
        column_->setContentsMargins(12, 0, 12, 2);
    else
        column_->setContentsMargins(8, 8, 16, 12);
    // The margins may have just changed without any resize event, and the button's place is
    // computed from them.
    placeCollapse();
}

RightRail::RightRail(const std::function<void()> &expand, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rightRail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    auto *button = new kit::IconButton(Icon::chevronsLeft, 30, QStringLiteral("展开 AI 讲解"),
                                       kit::IconButton::Look::onPanel, this);
    button->setObjectName(QStringLiteral("rightExpandButton"));
    connect(button, &QAbstractButton::clicked, this, [expand] { expand(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void RightRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel line down the left edge separates the rail from what lies beside it.
    p.fillRect(QRect(0, 0, 1, height()), theme::color(theme::Role::border));
    const QColor green = theme::color(theme::Role::accent);
    // The icon spans y 52 to 72; the four characters follow from 82 in rows of 20, ending at 162.
    // Both are centred on the rail's current width.
    paintIcon(p, Icon::chat, QRectF((width() - 20) / 2.0, 52, 20, 20), green);
    p.setFont(theme::font(font(), 13, QFont::Bold));
    p.setPen(green);
    double y = 82;
    for (const QString &ch : {QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("讲"), QStringLiteral("解")}) {
        p.drawText(QRectF(0, y, width(), 20), Qt::AlignHCenter | Qt::AlignVCenter, ch);
        y += 20;
    }
}

BoardInfoBar::BoardInfoBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardInfoBar"));
    setFixedHeight(38);
}

void BoardInfoBar::refresh(const ScreenModel &m)
{
    // Only values are stored here; sizes are worked out at paint time, so a resize needs no new
    // refresh. In set-up mode the captures are dropped, and they are also left out while both
    // counts are zero.
    setup_ = m.setupMode;
    black_ = m.blackToPlay;
    text_ = m.setupMode ? QStringLiteral("摆棋中 · 点棋盘放子") : turnText(m.blackToPlay, m.moves);
    grey_ = !m.setupMode && m.capturedByBlack + m.capturedByWhite > 0
                ? QStringLiteral("黑提 %1 · 白提 %2").arg(m.capturedByBlack).arg(m.capturedByWhite)
                : QString();
    update();
}

void BoardInfoBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = theme::font(font(), 13, QFont::Medium);
    const QFontMetricsF metrics(f);
    const QString sep = QStringLiteral("   ·   ");
    // The stone is 12 pixels wide with a gap of 8 after it. Set-up mode has no side to move, so it
    // draws no stone and reserves nothing.
    const double disc = setup_ ? 0 : 12 + 8;
    double total = disc + metrics.horizontalAdvance(text_);
    if (!grey_.isEmpty())
        total += metrics.horizontalAdvance(sep + grey_);
    // Centred, scaled down to fit.
    const double scale = total > width() - 8 ? (width() - 8) / total : 1.0;
    // The origin moves to the bar's middle, so the content runs from -total / 2 to total / 2 and
    // shrinks evenly about the centre. For a bar 300 wide and content of 365 the scale is 292 /
    // 365 = 0.8, which leaves 4 pixels free at each side.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    double x = -total / 2;
    if (!setup_) {
        // A white stone gets an outline, as its light fill would be hard to see on a light
        // background; a black one needs none.
        p.setPen(black_ ? Qt::NoPen : QPen(theme::color(theme::Role::mutedText), 1));
        p.setBrush(black_ ? theme::color(theme::Role::stoneBlack) : theme::color(theme::Role::onAccent));
        p.drawEllipse(QRectF(x, -6, 12, 12));
        x += disc;
    }
    p.setFont(f);
    p.setPen(theme::color(theme::Role::secondaryText));
    const double w = metrics.horizontalAdvance(text_);
    // The 2 extra pixels only widen the text's rectangle; the grey part still starts at x + w, so
    // the spacing matches the measured total.
    p.drawText(QRectF(x, -metrics.height() / 2, w + 2, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    if (!grey_.isEmpty()) {
        p.setPen(theme::color(theme::Role::mutedText));
        p.drawText(QRectF(x + w, -metrics.height() / 2, metrics.horizontalAdvance(sep + grey_) + 2, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sep + grey_);
    }
}
