/*
 * Builds the cards and rows through which the user changes the game's settings. Constructors
 * create the controls once and connect them to controller operations, which are started detached;
 * refresh() then copies the controller's state into the controls. The connections use signals that
 * only user actions emit, so a refresh does not start another operation. The controller is held
 * through a QPointer and tested before use, so the views tolerate a missing or destroyed one.
 * Something outside these classes has to call refresh() after the controller changes.
 */
#include "ui/settings_views.h"

#include "controller/game_controller.h"
#include "services/device_service.h"
#include "toolkit/tasks.h"
#include "ui/status_banner_model.h"
#include "ui/theme.h"
#include "ui/ui_kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString hex(QRgb rgb)
{
    // The mask drops the alpha byte, since a style sheet would read eight digits as alpha first.
    // The zero padding keeps six digits for dark colours: 0xFF00800A becomes #00800a.
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QColor green() { return QColor::fromRgba(theme::kSeed); }

QLabel *iconLabel(ShellIcon icon, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(shellIcon(icon, colour, side).pixmap(side, side));
    // Fixed to the pixmap's size so that a layout can't stretch the icon's cell.
    label->setFixedSize(side, side);
    return label;
}

QComboBox *dropdown(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; color: %1; font-weight: 700; }"
                                      "QComboBox:disabled { color: #A8A8A8; }"
                                      "QComboBox::drop-down { border: none; width: 16px; }")
                           .arg(hex(theme::kSeed)));
    return box;
}

// A small stone of the colour, for the colour button.
QIcon stoneIcon(Stone colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(colour == Stone::black ? QColor(0x1A, 0x1A, 0x1A) : QColor(0xFA, 0xFA, 0xFA));
    // The circle spans 1.5 to 14.5 and the one pixel pen adds half a pixel on each side, so the
    // outline reaches from 1 to 15 and stays whole inside the 16 pixel pixmap.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return QIcon(pixmap);
}

}  // namespace

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent)
{
    // Passing the widget to the layout's constructor installs it as the card's layout, so
    // subclasses only add to column().
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 12);
    column_->setSpacing(8);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom inset leaves room for the shadow: the card ends 2.5 pixels above the widget's
    // edge, and the lower shadow, shifted by 2, still ends half a pixel inside.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1, -1.5, -2.5);
    // The faint shadow: two soft offsets under the card.
    for (int i = 2; i >= 1; --i) {
        QPainterPath shade;
        shade.addRoundedRect(box.translated(0, i), 14, 14);
        // The two translucent shapes overlap, so the first pixel row below the card gets both
        // layers and the second only one, which makes the shadow fade out. The opaque card painted
        // afterwards hides the rest.
        p.fillPath(shade, QColor(0, 0, 0, 8));
    }
    QPainterPath card;
    card.addRoundedRect(box, 14, 14);
    p.fillPath(card, Qt::white);
    p.setPen(QPen(QColor::fromRgba(0xFFE4DDCF), 1));
    p.drawPath(card);
}

QWidget *sectionLabel(ShellIcon icon, const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = iconLabel(icon, green(), 18, box);
    mark->setObjectName(QStringLiteral("sectionIcon"));
    row->addWidget(mark);
    auto *text = new QLabel(title, box);
    text->setFont(theme::font(box->font(), 14, QFont::Bold));
    row->addWidget(text, 1);
    return box;
}

ToggleCard::ToggleCard(const QString &title, const QString &subtitle, QWidget *parent) : SettingsCard(parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(iconLabel(ShellIcon::touch, green(), 22, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, this);
    heading->setFont(theme::font(font(), 14, QFont::Bold));
    texts->addWidget(heading);
    auto *line = new QLabel(subtitle, this);
    line->setWordWrap(true);
    line->setFont(theme::font(font(), 12));
    line->setStyleSheet(QStringLiteral("color: #7A7A7A;"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    toggle_ = new QCheckBox(this);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator { width: 36px; height: 20px; border-radius: 10px; background: #D6D2CA; }"
        "QCheckBox::indicator:checked { background: #1B6E4F; }"));
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    column()->addLayout(row);
    // clicked comes from the user, whereas setChecked emits only toggled. setValue can therefore
    // mirror a stored value without sending switched back to whoever called it.
    connect(toggle_, &QCheckBox::clicked, this, &ToggleCard::switched);
}

void ToggleCard::setValue(bool on)
{
    toggle_->setChecked(on);
}

bool boardOpsEnabled(const GameController &c)
{
    return !c.reviewing && !c.analysing && !c.studyMode;
}

OpponentCard::OpponentCard(GameController *controller, QWidget *parent) : SettingsCard(parent), c_(controller)
{
    // The members are filled in the order in which the rows appear, because row() appends to the
    // card's column. The call to refresh() must stay last, as it dereferences all the widgets
    // created before it.
    setObjectName(QStringLiteral("opponentCard"));
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    sectionIcon_ = iconLabel(ShellIcon::robot, green(), 18, this);
    head->addWidget(sectionIcon_);
    auto *title = new QLabel(QStringLiteral("对手与设置"), this);
    title->setFont(theme::font(font(), 14, QFont::Bold));
    head->addWidget(title, 1);
    column()->addLayout(head);

    errorBox_ = new QWidget(this);
    errorBox_->setObjectName(QStringLiteral("opponentError"));
    errorBox_->setAttribute(Qt::WA_StyledBackground);
    // The id selector must match the object name set above; it keeps the background and the
    // rounded corners off the labels inside the box.
    errorBox_->setStyleSheet(QStringLiteral("#opponentError { background: #FDECEA; border-radius: 8px; }"));
    auto *errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(8, 6, 8, 6);
    errorRow->setSpacing(6);
    errorRow->addWidget(iconLabel(ShellIcon::info, QColor(0xC6, 0x28, 0x28), 16, errorBox_), 0, Qt::AlignTop);
    errorText_ = new QLabel(errorBox_);
    errorText_->setObjectName(QStringLiteral("opponentErrorText"));
    errorText_->setWordWrap(true);
    errorText_->setFont(theme::font(font(), 12));
    errorText_->setStyleSheet(QStringLiteral("color: #8E1B1B;"));
    errorRow->addWidget(errorText_, 1);
    column()->addWidget(errorBox_);

    rank_ = dropdown("rankSelector", this);
    // The item data carries the profile string, by which refresh() finds the current rank again;
    // the visible label is not used as a key.
    for (const HumanRank &r : humanRanks())
        rank_->addItem(r.label, r.profile);
    rankRow_ = row(ShellIcon::trendingUp, QStringLiteral("段位"), dropdownBox(rank_));
    // activated is emitted for a user's choice only, so the setCurrentIndex in refresh() doesn't
    // set the rank again.
    connect(rank_, &QComboBox::activated, this, [this](int index) {
        // The QPointer turns null when the controller is destroyed, which can happen while this
        // card is still on screen.
        if (!c_)
            return;
        const QString profile = rank_->itemData(index).toString();
        // The item holds only the profile, but setRank takes the whole HumanRank, so it is looked
        // up again. An unknown profile leaves the rank as it is.
        for (const HumanRank &r : humanRanks())
            if (r.profile == profile) {
                toolkit::startDetached(c_->setRank(r), "设置段位");
                break;
            }
    });

    size_ = dropdown("sizeSelector", this);
    for (int s : {9, 13, 19})
        size_->addItem(QStringLiteral("%1 路").arg(s), s);
    row(ShellIcon::school, QStringLiteral("棋盘"), dropdownBox(size_));
    connect(size_, &QComboBox::activated, this, [this](int index) {
        if (!c_)
            return;
        const int chosen = size_->itemData(index).toInt();
        // activated also fires when the current entry is picked again. Without this test, choosing
        // 19 on a 19 board would start a new game.
        if (chosen == c_->size)
            return;
        // The usage event is started only after the size test, so reselecting the current size is
        // not counted. Both tasks are detached, and neither waits for the other.
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("game_start")), "使用统计");
        toolkit::startDetached(c_->newGame(chosen), "换棋盘");
    });

    auto *colour = new QPushButton(this);
    colour->setObjectName(QStringLiteral("colorSelector"));
    colour->setFixedSize(132, 40);
    colour->setCursor(Qt::PointingHandCursor);
    colour->setToolTip(QStringLiteral("点击换边（会重新开局）"));
    colour->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1.5px solid %1;"
                                         " border-radius: 10px; font-weight: 600; }"
                                         "QPushButton:disabled { color: #A8A8A8; border-color: #D8D8D8; }")
                              .arg(hex(theme::kSeed)));
    colour_ = colour;
    colourRow_ = row(ShellIcon::people, QStringLiteral("执子"), colour);
    connect(colour, &QPushButton::clicked, this, [this] {
        // The new colour is derived from the controller's at the moment of the click, not from the
        // button's text. The text changes when refresh() next runs.
        if (c_)
            toolkit::startDetached(c_->setHumanColor(c_->humanColor == Stone::black ? Stone::white : Stone::black), "换边");
    });
    refresh();
}

// Appends a line with icon, caption and control to the card and returns the whole line, so that
// refresh() can hide a setting together with its caption. The size row's result is ignored because
// that row is never hidden.
QWidget *OpponentCard::row(ShellIcon icon, const QString &label, QWidget *control)
{
    auto *line = new QWidget(this);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconLabel(icon, QColor(0x8A, 0x8A, 0x8A), 16, line));
    auto *text = new QLabel(label, line);
    text->setFont(theme::font(font(), 12));
    text->setStyleSheet(QStringLiteral("color: #7A7A7A;"));
    row->addWidget(text, 1);
    // The control was created as a child of the card or another widget; from here on it belongs to
    // the line, and is hidden and destroyed with it.
    control->setParent(line);
    // One width for all controls, equal to that of the colour button, lines up their left edges
    // down the card.
    control->setFixedWidth(132);
    row->addWidget(control);
    column()->addWidget(line);
    return line;
}

void OpponentCard::refresh()
{
    if (!c_)
        return;
    const GameController &c = *c_;
    const bool vsAI = c.mode == GameMode::vsAI;
    const bool ops = boardOpsEnabled(c);
    // The heading's icon follows the mode, so it is drawn again on each refresh rather than only
    // at construction.
    sectionIcon_->setPixmap(shellIcon(vsAI ? ShellIcon::robot : ShellIcon::people, green(), 18).pixmap(18, 18));
    // Without an error the box is hidden and its old text left in place; the text is replaced
    // before the box next becomes visible on screen.
    errorBox_->setVisible(c.errorMessage.has_value());
    if (c.errorMessage)
        errorText_->setText(shortError(*c.errorMessage));
    // Rank and colour matter only against the AI and outside study mode. The size row stays
    // visible in every mode and is merely disabled.
    const bool aiRows = vsAI && !c.studyMode;
    rankRow_->setVisible(aiRows);
    colourRow_->setVisible(aiRows);
    // findData returns -1 for a profile that is not in the list, and setCurrentIndex(-1) then
    // shows no selection instead of a wrong one.
    rank_->setCurrentIndex(rank_->findData(c.rank.profile));
    rank_->setEnabled(ops);
    size_->setCurrentIndex(size_->findData(c.size));
    size_->setEnabled(ops);
    const bool black = c.humanColor == Stone::black;
    colour_->setIcon(stoneIcon(c.humanColor));
    colour_->setText(black ? QStringLiteral("执黑·我先手") : QStringLiteral("执白·AI先手"));
    // Changing sides is also blocked while the AI is thinking; rank and size depend on
    // boardOpsEnabled alone.
    colour_->setEnabled(!c.aiThinking && ops);
}

StoneLabelRow::StoneLabelRow(GameController *controller, bool dense, QWidget *parent) : QWidget(parent), c_(controller)
{
    setObjectName(dense ? QStringLiteral("stoneLabelRowDense") : QStringLiteral("stoneLabelRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (dense) {
        // The dense form has no room for the explanatory line, so the tooltip carries the
        // explanation.
        setToolTip(QStringLiteral("给棋盘上每颗子标第几手或坐标；AI 讲解说到 D16 时就知道是哪颗子"));
        row->addWidget(iconLabel(ShellIcon::pushPin, QColor(0x8A, 0x8A, 0x8A), 16, this));
        auto *text = new QLabel(QStringLiteral("棋子标注"), this);
        text->setFont(theme::font(font(), 12));
        text->setStyleSheet(QStringLiteral("color: #7A7A7A;"));
        row->addWidget(text);
        row->addStretch(1);
    } else {
        row->addWidget(iconLabel(ShellIcon::pushPin, green(), 20, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(QStringLiteral("棋子标注"), this);
        title->setFont(theme::font(font(), 14, QFont::Bold));
        texts->addWidget(title);
        auto *line = new QLabel(QStringLiteral("标手数看顺序；标坐标好对上 AI 讲解里的 D16"), this);
        line->setWordWrap(true);
        line->setFont(theme::font(font(), 12));
        line->setStyleSheet(QStringLiteral("color: #7A7A7A;"));
        texts->addWidget(line);
        row->addLayout(texts, 1);
    }
    group_ = new QButtonGroup(this);
    // Exclusive means that checking one segment unchecks the others, so refresh() only has to
    // check the current one.
    group_->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    const struct {
        StoneLabelMode mode;
        const char *text;
        const char *name;
    } entries[] = {{StoneLabelMode::none, "不标", "labelNone"},
                   {StoneLabelMode::moveNumber, "手数", "labelMoveNumber"},
                   {StoneLabelMode::coordinate, "坐标", "labelCoordinate"}};
    const int padding = dense ? 4 : 10;
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(QString::fromUtf8(entries[i].text), this);
        segment->setObjectName(QLatin1String(entries[i].name));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        // Only the outer corners are rounded: the first segment on its left, the last on its
        // right, the middle one not at all. With zero spacing the three read as a single pill. A
        // further entry would need the loop bound and the index 2 here changed.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 14px; border-bottom-left-radius: 14px;")
                             : i == 2 ? QStringLiteral("border-top-right-radius: 14px; border-bottom-right-radius: 14px;")
                                      : QString();
        // The first arg call fills %1 with the padding; the two-argument call then fills %2 and %3
        // together. The middle segment's radius is an empty string, but must still be passed to
        // keep the numbering.
        segment->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #B9C9C0; padding: 4px %1px; background: white;"
                                              " color: #3A3A3A; %2 }"
                                              "QPushButton:checked { background: #D7EADF; color: %3; font-weight: 700; }")
                                   .arg(padding)
                                   .arg(radius, hex(theme::kSeed)));
        if (dense)
            segment->setFont(theme::font(font(), 12));
        // The enum value serves as the button id, so the click handler can cast it back and
        // refresh() can find the button without a table.
        group_->addButton(segment, int(entries[i].mode));
        segments->addWidget(segment);
    }
    row->addLayout(segments);
    // idClicked follows user clicks, not setChecked, so refresh() doesn't write the mode back to
    // the controller.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (c_)
            toolkit::startDetached(c_->setStoneLabelMode(StoneLabelMode(id)), "棋子标注");
    });
    refresh();
}

void StoneLabelRow::refresh()
{
    if (!c_)
        return;
    // button() returns null for an id without a segment; the selection then stays as it was.
    if (QAbstractButton *b = group_->button(int(c_->stoneLabelMode)))
        b->setChecked(true);
}
