#include "ui/review/review_panel.h"

#include "coach/review_rules.h"
#include "controller/game_controller.h"
#include "core/number_text.h"
#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/kit/balanced_label.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/speak_controls.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"
#include "ui/review/review_session.h"
#include "ui/review/review_widgets.h"
#include "ui/review/winrate_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

using review_rules::LossSeverity;

const QColor kAccent = theme::color(theme::Role::accent);
const QColor kGrey = theme::color(theme::Role::mutedText);
const QColor kDisabled = theme::color(theme::Role::disabledText);
const QColor kBlunder = theme::color(theme::Role::warning);
const QColor kMistake = theme::color(theme::Role::caution);

QColor severityColor(LossSeverity severity)
{
    return severity == LossSeverity::blunder ? kBlunder : kMistake;
}

QString percent(double fraction)
{
    return QString::fromStdString(fixedText(100 * fraction, 0));
}

}  // namespace

ReviewPanel::ReviewPanel(GameController *controller, LlmService *llm, TtsService *tts, ReviewSession *session,
                         QWidget *titleTrailing, QWidget *parent)
    : QWidget(parent), c_(controller), llm_(llm), tts_(tts), session_(session)
{
    setObjectName(QStringLiteral("reviewPanel"));
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("review_body"));
    body_->installEventFilter(this);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);

    buildHeader(column, titleTrailing);
    buildNavigation(column);
    buildActions(column);
    buildTabs(column);
    buildCommentTab();
    buildMistakesTab();

    // While speech plays, the speaking icon pulses.
    pulse_ = new QVariantAnimation(this);
    pulse_->setDuration(1800);  // 900 ms each way
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 0.35);
    pulse_->setKeyValueAt(1, 1.0);
    pulse_->setLoopCount(-1);

    if (c_)
        connect(c_, &toolkit::ChangeNotifier::changed, this, &ReviewPanel::refresh);
    if (session_)
        connect(session_, &toolkit::ChangeNotifier::changed, this, &ReviewPanel::refresh);
    if (tts_) {
        connect(&tts_->speaking(), &toolkit::ChangeNotifier::changed, this, &ReviewPanel::onSpeakingChanged);
        onSpeakingChanged();
    }
    refresh();
}

// The header: the title, "退出复盘" and the caller's trailing widget, then the result line.
void ReviewPanel::buildHeader(QVBoxLayout *column, QWidget *titleTrailing)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *timeline = new QLabel(this);
    timeline->setPixmap(iconPixmap(Icon::timeline, kAccent, 20));
    header->addWidget(timeline);
    header->addWidget(kit::namedLabel(QStringLiteral("对局复盘"), "review_title", this));
    header->addStretch(1);
    auto *exit = new QToolButton(this);
    exit->setObjectName(QStringLiteral("review_exit"));
    exit->setText(QStringLiteral("退出复盘"));
    exit->setIcon(makeIcon(Icon::logout, kAccent, 16));
    exit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exit->setAutoRaise(true);
    exit->setCursor(Qt::PointingHandCursor);
    connect(exit, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->startShown(c_->exitReview(), QStringLiteral("退出复盘"));
    });
    header->addWidget(exit);
    if (titleTrailing)
        header->addWidget(titleTrailing);
    column->addLayout(header);

    result_ = kit::namedLabel({}, "review_result", this);
    result_->setWordWrap(true);
    column->addWidget(result_);
}

// Navigation: the four step buttons round the move number, the slider and the chart.
void ReviewPanel::buildNavigation(QVBoxLayout *column)
{
    auto *nav = new QHBoxLayout;
    nav->setSpacing(2);
    first_ = kit::stepButton(Icon::firstPage, QStringLiteral("第一手"), "review_first", this);
    previous_ = kit::stepButton(Icon::chevronLeft, QStringLiteral("上一手"), "review_previous", this);
    next_ = kit::stepButton(Icon::chevronRight, QStringLiteral("下一手"), "review_next", this);
    last_ = kit::stepButton(Icon::lastPage, QStringLiteral("最后一手"), "review_last", this);
    moveLabel_ = kit::namedLabel({}, "review_moveLabel", this);
    moveLabel_->setAlignment(Qt::AlignCenter);
    nav->addWidget(first_);
    nav->addWidget(previous_);
    nav->addWidget(moveLabel_, 1);
    nav->addWidget(next_);
    nav->addWidget(last_);
    column->addLayout(nav);
    connect(first_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->reviewSeek(0);
    });
    connect(previous_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->reviewStep(-1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->reviewStep(1);
    });
    connect(last_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->reviewSeek(c_->reviewTotal());
    });

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("review_slider"));
    slider_->setFixedHeight(30);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (c_)
            c_->reviewSeek(value);
    });
    column->addWidget(slider_);

    chart_ = new WinrateChart(this);
    chart_->onSeek = [this](int index) {
        if (c_)
            c_->reviewSeek(index);
    };
    column->addWidget(chart_);
}

// The actions, or the trial strip in their place.
void ReviewPanel::buildActions(QVBoxLayout *column)
{
    trialStrip_ = new QWidget(this);
    trialStrip_->setObjectName(QStringLiteral("review_trialStrip"));
    {
        auto *row = new QHBoxLayout(trialStrip_);
        row->setContentsMargins(10, 6, 10, 6);
        auto *flask = new QLabel(trialStrip_);
        flask->setPixmap(iconPixmap(Icon::flask, theme::color(theme::Role::info), 18));
        row->addWidget(flask, 0, Qt::AlignTop);
        // Wrapped, the line keeps the bar's button names whole and its lines even.
        auto *text =
            new BalancedLabel(keepNamesWhole(QStringLiteral("试下中：在棋盘上落子推演，用「撤销 / 结束试下」收工")),
                              trialStrip_);
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("review_trialText"));
        row->addWidget(text, 1);
        trialStrip_->setAttribute(Qt::WA_StyledBackground);
    }
    column->addWidget(trialStrip_);
    actionButtons_ = new QWidget(this);
    {
        auto *row = new QHBoxLayout(actionButtons_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        variation_ = kit::iconTextButton(Icon::trend, QStringLiteral("看变化"), "review_variation", "reviewAction",
                                         actionButtons_);
        variationBusy_ = new QWidget(actionButtons_);
        variationBusy_->setObjectName(QStringLiteral("review_variationBusy"));
        variationBusy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        variationBusy_->setFixedHeight(36);
        variationBusy_->setAttribute(Qt::WA_StyledBackground);
        auto *busyRow = new QHBoxLayout(variationBusy_);
        busyRow->setContentsMargins(10, 0, 10, 0);
        busyRow->addStretch(1);
        busyRow->addWidget(new Spinner(14, variationBusy_, kGrey));
        busyRow->addWidget(kit::namedLabel(QStringLiteral("看变化"), "review_variationBusyText", variationBusy_));
        busyRow->addStretch(1);
        trial_ =
            kit::iconTextButton(Icon::flask, QStringLiteral("试下"), "review_trial", "reviewAction", actionButtons_);
        row->addWidget(variation_, 1);
        row->addWidget(variationBusy_, 1);
        row->addWidget(trial_, 1);
    }
    connect(variation_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->startShown(c_->reviewShowVariation(), QStringLiteral("看变化"));
    });
    connect(trial_, &QToolButton::clicked, this, [this] {
        if (c_)
            c_->startShown(c_->reviewStartTrial(), QStringLiteral("复盘试下"));
    });
    column->addWidget(actionButtons_);
    gap_ = new QWidget(this);
    gap_->setObjectName(QStringLiteral("review_gap"));
    column->addWidget(gap_);
}

// The tab row and the stack of the two tabs.
void ReviewPanel::buildTabs(QVBoxLayout *column)
{
    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(18);
    tabComment_ = new TabChip(this);
    tabComment_->setObjectName(QStringLiteral("review_tabComment"));
    tabComment_->setText(QStringLiteral("本手讲解"));
    tabMistakes_ = new TabChip(this);
    tabMistakes_->setObjectName(QStringLiteral("review_tabMistakes"));
    tabRow->addWidget(tabComment_);
    tabRow->addWidget(tabMistakes_);
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    const auto selectTab = [this](ReviewSession::BottomTab tab) {
        if (session_)
            session_->mutate([this, tab] { session_->bottomTab = tab; });
    };
    connect(tabComment_, &QAbstractButton::clicked, this,
            [selectTab] { selectTab(ReviewSession::BottomTab::comment); });
    connect(tabMistakes_, &QAbstractButton::clicked, this,
            [selectTab] { selectTab(ReviewSession::BottomTab::mistakes); });

    tabs_ = new QStackedWidget(this);
    tabs_->setObjectName(QStringLiteral("review_tabs"));
    column->addWidget(tabs_, 1);
}

// The comment tab: the hint, the move's card and the coach's comment.
void ReviewPanel::buildCommentTab()
{
    auto *commentScroll = new QScrollArea(tabs_);
    commentScroll->setObjectName(QStringLiteral("review_commentScroll"));
    commentScroll->setWidgetResizable(true);
    commentScroll->setFrameShape(QFrame::NoFrame);
    commentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *commentPage = new QWidget(commentScroll);
    commentPage->setObjectName(QStringLiteral("review_commentPage"));
    commentScroll->viewport()->setAutoFillBackground(false);
    auto *comment = new QVBoxLayout(commentPage);
    comment->setContentsMargins(0, 4, 4, 4);
    comment->setSpacing(10);
    hint_ = kit::namedLabel(QStringLiteral("用上/下一手或滑块走查这盘棋。\n走到某一手，可以让 AI 老师点评。"),
                            "review_hint", commentPage);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    comment->addWidget(hint_);

    card_ = new QWidget(commentPage);
    card_->setObjectName(QStringLiteral("review_card"));
    card_->setAttribute(Qt::WA_StyledBackground);
    {
        auto *cardColumn = new QVBoxLayout(card_);
        cardColumn->setContentsMargins(12, 10, 12, 8);
        cardColumn->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        cardStone_ = new StoneDot(14, card_);
        top->addWidget(cardStone_);
        cardTitle_ = kit::namedLabel({}, "review_cardTitle", card_);
        top->addWidget(cardTitle_);
        cardTag_ = kit::namedLabel({}, "review_cardTag", card_);
        top->addWidget(cardTag_);
        top->addStretch(1);
        cardLoss_ = kit::namedLabel({}, "review_cardLoss", card_);
        top->addWidget(cardLoss_);
        cardColumn->addLayout(top);
        // Wrapped, the line breaks only between its phrases, its lines even.
        cardLine_ = new BalancedLabel({}, card_);
        cardLine_->setTextFormat(Qt::PlainText);
        cardLine_->setObjectName(QStringLiteral("review_cardLine"));
        cardColumn->addWidget(cardLine_);
        auto *bottom = new QHBoxLayout;
        explain_ = new QToolButton(card_);
        explain_->setObjectName(QStringLiteral("review_explain"));
        explain_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        explain_->setAutoRaise(true);
        explain_->setCursor(Qt::PointingHandCursor);
        connect(explain_, &QToolButton::clicked, this, [this] { explain(); });
        bottom->addWidget(explain_);
        explaining_ = new Spinner(16, card_, kAccent);
        explaining_->setObjectName(QStringLiteral("review_explaining"));
        bottom->addWidget(explaining_);
        bottom->addStretch(1);
        cardColumn->addLayout(bottom);
    }
    comment->addWidget(card_);

    commentBox_ = new QWidget(commentPage);
    commentBox_->setObjectName(QStringLiteral("review_commentBox"));
    commentBox_->setAttribute(Qt::WA_StyledBackground);
    commentBoxLayout_ = new QVBoxLayout(commentBox_);
    commentBoxLayout_->setContentsMargins(12, 10, 12, 8);
    commentBoxLayout_->setSpacing(6);
    comment_ = kit::namedLabel({}, "review_comment", commentBox_);
    comment_->setWordWrap(true);
    comment_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commentBoxLayout_->addWidget(comment_);
    comment->addWidget(commentBox_);
    comment->addStretch(1);
    commentScroll->setWidget(commentPage);
    tabs_->addWidget(commentScroll);
}

// The bad-move tab: the list of the game's worst moves.
void ReviewPanel::buildMistakesTab()
{
    auto *mistakesPage = new QWidget(tabs_);
    auto *mistakes = new QVBoxLayout(mistakesPage);
    mistakes->setContentsMargins(0, 4, 0, 0);
    mistakes->setSpacing(8);
    noMistakes_ = kit::namedLabel(QStringLiteral("本局没有单手损失明显的恶手/失误，差距是多手小亏累积的"),
                                  "review_noMistakes", mistakesPage);
    noMistakes_->setWordWrap(true);
    mistakes->addWidget(noMistakes_);
    mistakesHint_ = kit::namedLabel(keepNamesWhole(QStringLiteral("点一个，用「实战/AI 推荐」在棋盘上对照两种下法")),
                                    "review_mistakesHint", mistakesPage);
    mistakesHint_->setWordWrap(true);
    mistakes->addWidget(mistakesHint_);
    mistakesScroll_ = new QScrollArea(mistakesPage);
    mistakesScroll_->setObjectName(QStringLiteral("review_mistakes"));
    mistakesScroll_->setWidgetResizable(true);
    mistakesScroll_->setFrameShape(QFrame::NoFrame);
    mistakesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rowsHolder = new QWidget(mistakesScroll_);
    rowsHolder->setObjectName(QStringLiteral("review_mistakeRows"));
    mistakesScroll_->viewport()->setAutoFillBackground(false);
    mistakeRows_ = new QVBoxLayout(rowsHolder);
    mistakeRows_->setContentsMargins(0, 0, 4, 0);
    mistakeRows_->setSpacing(6);
    mistakeRows_->addStretch(1);
    mistakesScroll_->setWidget(rowsHolder);
    mistakes->addWidget(mistakesScroll_, 1);
    mistakes->addStretch(0);
    tabs_->addWidget(mistakesPage);
}

ReviewPanel::~ReviewPanel() = default;

void ReviewPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBody();
    refresh();
}

bool ReviewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' least height may change with what they show.
    if (watched == body_ && event->type() == QEvent::LayoutRequest)
        placeBody();
    return QWidget::eventFilter(watched, event);
}

void ReviewPanel::placeBody()
{
    const int least = body_->layout()->minimumSize().height();
    if (peek_) {
        // The peek's few rows at their own heights, from the top; the drawer's edge cuts nothing.
        const int natural = body_->hasHeightForWidth() ? body_->heightForWidth(width()) : body_->sizeHint().height();
        body_->setGeometry(0, 0, width(), std::max(natural, least));
        return;
    }
    body_->setGeometry(0, 0, width(), std::max(height(), least));
}

QSize ReviewPanel::sizeHint() const
{
    return body_->sizeHint();
}

QSize ReviewPanel::minimumSizeHint() const
{
    return {body_->minimumSizeHint().width(), 0};
}

void ReviewPanel::onSpeakingChanged()
{
    if (tts_ && tts_->speaking().value())
        pulse_->start();
    else
        pulse_->stop();
    refresh();
}

void ReviewPanel::setPeek(bool peek)
{
    if (peek_ == peek)
        return;
    peek_ = peek;
    // The result line is on the status bar above the board; the rest waits for the open drawer.
    for (QWidget *row : {static_cast<QWidget *>(slider_), gap_, static_cast<QWidget *>(tabComment_),
                         static_cast<QWidget *>(tabMistakes_), static_cast<QWidget *>(tabs_)})
        row->setVisible(!peek);
    refresh();
    placeBody();
}

void ReviewPanel::refresh()
{
    if (!c_ || !session_)
        return;
    const std::optional<QString> result = c_->reviewResultText();
    result_->setVisible(result.has_value() && !peek_);
    result_->setText(result.value_or(QString()));
    refreshNav();

    const int h = height();
    const bool chart = !peek_ && h > kChartMinHeight && c_->analyses().size() >= 2;
    chart_->setVisible(chart);
    if (chart)
        chart_->setPainter({.analyses = c_->analyses(), .cursor = c_->reviewCursor(), .focus = c_->focusColor()});
    refreshActions();
    gap_->setFixedHeight(h > kWideGapHeight ? 20 : 8);
    refreshTabs();
    refreshComment();
    refreshBadMoves();
}

void ReviewPanel::refreshNav()
{
    const int n = c_->reviewTotal();
    const int cursor = c_->reviewCursor();
    kit::setToolButtonEnabled(first_, cursor > 0);
    kit::setToolButtonEnabled(previous_, cursor > 0);
    kit::setToolButtonEnabled(next_, cursor < n);
    kit::setToolButtonEnabled(last_, cursor < n);
    moveLabel_->setText(cursor == 0 ? QStringLiteral("开局（空盘）")
                                    : QStringLiteral("第 %1 / %2 手").arg(cursor).arg(n));
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, n);
    slider_->setValue(std::clamp(cursor, 0, n));
}

void ReviewPanel::refreshActions()
{
    const bool trial = c_->reviewTrialActive();
    trialStrip_->setVisible(trial);
    actionButtons_->setVisible(!trial);
    variation_->setVisible(!c_->reviewBusy());
    variationBusy_->setVisible(c_->reviewBusy());
    kit::setToolButtonEnabled(variation_, !c_->reviewBusy());
    kit::setToolButtonEnabled(trial_, !c_->reviewBusy());
}

void ReviewPanel::refreshTabs()
{
    const int mistakes = int(review_rules::badMoves(c_->analyses(), c_->focusColor()).size());
    tabMistakes_->setText(mistakes >= 1 ? QStringLiteral("恶手与失误 · %1").arg(mistakes)
                                        : QStringLiteral("恶手与失误"));
    const bool onMistakes = session_->bottomTab == ReviewSession::BottomTab::mistakes;
    tabComment_->setSelected(!onMistakes);
    tabMistakes_->setSelected(onMistakes);
    tabs_->setCurrentIndex(onMistakes ? 1 : 0);
}

void ReviewPanel::refreshComment()
{
    const int cursor = c_->reviewCursor();
    const bool atMove = cursor > 0 && cursor < int(c_->analyses().size());
    hint_->setVisible(!atMove);
    card_->setVisible(atMove);
    const auto found = session_->explanations.find(cursor);
    commentBox_->setVisible(atMove && found != session_->explanations.end());
    if (!atMove)
        return;

    const MoveAnalysis &a = c_->analyses()[std::size_t(cursor)];
    const Stone mover = a.color.value_or(Stone::black);
    cardStone_->setStone(mover);
    const QString where = a.point ? QString::fromStdString(coordLabel(*a.point, c_->size())) : QStringLiteral("停一手");
    cardTitle_->setText(QStringLiteral("第 %1 手 · %2").arg(a.moveNumber).arg(where));
    const std::optional<Stone> focus = c_->focusColor();
    cardTag_->setVisible(focus.has_value());
    if (focus) {
        const bool mine = a.color == focus;
        cardTag_->setText(mine ? QStringLiteral("你下的") : QStringLiteral("AI 下的"));
        theme::setLook(cardTag_, mine ? "accent" : "muted");
    }
    // The card names a severe loss whoever played it.
    const bool severe = review_rules::lossSeverity(a.winrateLoss, a.scoreLoss) == LossSeverity::blunder;
    cardLoss_->setVisible(severe);
    cardLoss_->setText(QStringLiteral("损失 %1%").arg(percent(a.winrateLoss)));
    cardLine_->setText(keepWhole(QStringLiteral("这手之后："))
                       + keepWhole(QStringLiteral("黑棋胜率约 %1%，").arg(percent(a.blackWinrate)))
                       + keepWhole(QStringLiteral("%1 领先约 %2 目")
                                       .arg(a.blackLead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋"),
                                            QString::fromStdString(fixedText(std::abs(a.blackLead), 1)))));
    explain_->setVisible(!session_->explaining);
    explaining_->setVisible(session_->explaining);
    const bool has = found != session_->explanations.end();
    explain_->setText(has ? QStringLiteral("重新讲解") : QStringLiteral("AI 讲解这手"));
    explain_->setEnabled(bool(llm_));
    explain_->setIcon(makeIcon(Icon::teach, llm_ ? kAccent : kDisabled, 16));

    if (!has)
        return;
    comment_->setText(found->second);
    const bool speaking = tts_ && tts_->speaking().value();
    if (tts_ && (!speak_ || speak_->speaking() != speaking || speak_->property("text").toString() != found->second)) {
        if (speak_) {  // its own button may be the one being clicked
            speak_->hide();
            speak_->deleteLater();
        }
        const QString text = found->second;
        QPointer<TtsService> tts = tts_;
        speak_ = new SpeakControls(
            speaking, pulse_,
            [tts, text] {
                if (tts)
                    toolkit::startDetached(tts->speak(text), "朗读讲解");
            },
            [tts] {
                if (tts)
                    toolkit::startDetached(tts->stop(), "停止朗读");
            },
            commentBox_);
        speak_->setProperty("text", text);
        commentBoxLayout_->addWidget(speak_);
        speak_->show();  // made after the box was shown
    }
}

bool ReviewPanel::rowsNeedTwoLines(const std::vector<review_rules::BadMove> &bad)
{
    // The row with the widest texts decides for all, so that the rows stay alike.
    const QFontMetrics metrics(font());
    BadMoveRow::Look widest;
    int widestText = -1;
    for (const auto &b : bad) {
        const MoveAnalysis &m = c_->analyses()[b.index];
        const QString loss = review_rules::lossLabel(m.winrateLoss, m.scoreLoss);
        const int text = metrics.horizontalAdvance(QStringLiteral("第 %1 手").arg(m.moveNumber) + loss);
        if (text > widestText) {
            widestText = text;
            widest.moveNumber = m.moveNumber;
            widest.lossLabel = loss;
        }
    }
    const QString key = QString::number(widest.moveNumber) + u'|' + widest.lossLabel;
    if (key != measuredRowKey_) {
        measuredRowKey_ = key;
        oneLineRowWidth_ = BadMoveRow::oneLineWidth(widest, mistakeRows_->parentWidget());
    }
    // The rows' room: the panel less its margins, the rows' right margin and a scroll bar.
    const QMargins panel = body_->layout()->contentsMargins();
    const int room = width() - panel.left() - panel.right() - mistakeRows_->contentsMargins().right()
                     - mistakesScroll_->verticalScrollBar()->sizeHint().width();
    return oneLineRowWidth_ > room;
}

void ReviewPanel::refreshBadMoves()
{
    const auto bad = review_rules::badMoves(c_->analyses(), c_->focusColor());
    noMistakes_->setVisible(bad.empty() && !c_->analyses().empty());
    mistakesHint_->setVisible(!bad.empty());
    mistakesScroll_->setVisible(!bad.empty());

    const bool busy = c_->reviewBusy() || c_->reviewTrialActive();
    const bool showing = !c_->variationMoves().empty();
    const bool compact = !bad.empty() && rowsNeedTwoLines(bad);
    std::vector<BadMoveRow::Look> looks;
    std::vector<int> key;
    for (const auto &b : bad) {
        const MoveAnalysis &m = c_->analyses()[b.index];
        BadMoveRow::Look look;
        look.moveNumber = m.moveNumber;
        look.color = m.color.value_or(Stone::black);
        look.lossLabel = review_rules::lossLabel(m.winrateLoss, m.scoreLoss);
        look.severityColor = severityColor(b.severity);
        look.selected = showing && m.moveNumber == c_->reviewCursor() + 1;
        look.actualLit = look.selected && c_->variationIsActual();
        look.recommendedLit = look.selected && !c_->variationIsActual();
        look.busy = busy;
        look.compact = compact;
        key.insert(key.end(),
                   {int(b.index), m.moveNumber, int(b.severity), look.selected, look.actualLit, look.recommendedLit,
                    busy, compact, int(std::lround(m.winrateLoss * 1e4)), int(std::lround(m.scoreLoss * 100))});
        looks.push_back(look);
    }
    if (key == shownRowsKey_)
        return;
    shownRowsKey_ = key;
    // A row may be the one whose button is being clicked: it goes once the click is over.
    while (mistakeRows_->count() > 1) {
        QLayoutItem *item = mistakeRows_->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setObjectName({});
            for (QWidget *child : w->findChildren<QWidget *>())
                child->setObjectName({});
            w->deleteLater();
        }
        delete item;
    }
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const int k = looks[i].moveNumber;
        QPointer<GameController> c = c_;
        auto *row = new BadMoveRow(
            looks[i],
            [c, k] {
                if (c)
                    c->reviewShowActualFrom(k);
            },
            [c, k] {
                if (c)
                    c->startShown(c->reviewShowRecommendedBefore(k), QStringLiteral("AI 推荐"));
            },
            mistakeRows_->parentWidget());
        mistakeRows_->insertWidget(int(i), row);
    }
}
