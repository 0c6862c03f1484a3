/*
 * Shows the controller's game settings as rows and turns each choice into a controller call. The
 * constructor builds the rows once; afterwards refresh() only changes visibility, enabled state,
 * selection and text. The painted icon and stone read the controller while they paint, so a
 * repaint is enough to bring them up to date. Choices run the other way: a handler passes its
 * operation to startShown(), and the changed signal then leads back to refresh().
 */
#include "ui/game/opponent_card.h"

#include "controller/status_banner_model.h"
#include "services/device/device_service.h"
#include "toolkit/tasks.h"
#include "ui/board/stone_disc.h"
#include "ui/game/settings_row_mark.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/plain_tooltip.h"
#include "ui/kit/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

using kit::smallLabel;
using settings_rows::Mark;

namespace {

const QColor kGreen = theme::color(theme::Role::accent);
const QColor kGreyText = theme::color(theme::Role::mutedText);
const QColor kFaint = theme::color(theme::Role::disabledText);

// One gate for the rank, size and colour controls. Review, analysis and study mode each lock all
// three; an AI that is thinking does not.
bool opsEnabled(const GameController &c)
{
    return !c.reviewing() && !c.analysing() && !c.studyMode();
}

// A wheel over the left column scrolls it; it never changes the rank or starts a new game.
QComboBox *denseDropdown(const char *name, QWidget *parent)
{
    QComboBox *combo = dropdown("denseDropdown", false, parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setFont(theme::font(combo->font(), 13, QFont::Bold));
    return combo;
}

// An icon and a small grey label on the left, a 132-px control on the right.
QWidget *settingRow(Mark *icon, const QString &label, QWidget *control, QWidget *parent)
{
    // The row becomes the parent of both the mark and the control, which is why callers may create
    // them with a null parent. The label takes the stretch, so the controls of all rows line up at
    // the right edge.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon->setParent(row);
    layout->addWidget(icon);
    layout->addWidget(smallLabel(label, row), 1);
    control->setFixedWidth(132);
    layout->addWidget(control);
    return row;
}

}  // namespace

// The colour button: an outlined green button with a small stone and its label.
class OpponentCard::ColorButton : public PaintedButton {
public:
    explicit ColorButton(QWidget *parent) : PaintedButton(parent)
    {
        setFixedSize(132, 40);
        setCursor(Qt::PointingHandCursor);
    }
    // Set by refresh(), which also sets the matching text and asks for the repaint; writing this
    // field alone changes nothing on screen.
    bool black = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor edge = isEnabled() ? kGreen : kFaint;
        p.setPen(QPen(edge, 1.2));
        p.setBrush(theme::color(theme::Role::surface));
        // The inset is half of the 1.2-px pen, so the outline's outer edge falls on the widget's
        // edge instead of being cut off: 132 x 40 becomes a path of 130.8 x 38.8.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
        paintDisc(p, QPointF(18, height() / 2.0), 7, black, isEnabled() ? 1.0 : 0.5);
        p.setPen(edge);
        p.setFont(theme::font(font(), 13, QFont::Bold));
        // The stone is centred at 18 with radius 7 and ends at 25, so text from 30 leaves a 5-px
        // gap. At width 132 the text area is 98 wide and ends 4 px before the right edge.
        p.drawText(QRectF(30, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

OpponentCard::OpponentCard(GameController *c, QWidget *parent) : CardFrame(parent), c_(c)
{
    setObjectName(QStringLiteral("opponentCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    // The icon is chosen at paint time from the current mode, so a mode change needs an update()
    // of this widget and no new icon.
    sectionIcon_ = new Mark(
        18,
        [this](QPainter &p, const QRectF &r, const Mark &) {
            paintIcon(p, c_->mode() == GameMode::vsAI ? Icon::robot : Icon::people, r, kGreen);
        },
        this);
    header->addWidget(sectionIcon_);
    auto *title = smallLabel(QStringLiteral("对手与设置"), this, theme::Role::text, QFont::Bold, 13.5);
    header->addWidget(title, 1);
    column->addLayout(header);

    rank_ = denseDropdown("rankSelector", nullptr);
    // The profile is stored with each entry as its data. The handler and refresh() both find ranks
    // by it, so neither depends on the order of the list.
    for (const HumanRank &rank : humanRanks())
        rank_->addItem(rank.label, rank.profile);
    // The activated signal reports a pick by the user, not a setCurrentIndex() from code. A
    // profile that matches no rank starts nothing.
    connect(rank_, &QComboBox::activated, this, [this](int index) {
        const auto rank = humanRankByProfile(rank_->itemData(index).toString());
        if (rank)
            c_->startShown(c_->setRank(*rank), QStringLiteral("换段位"));
    });
    rankRow_ =
        settingRow(new Mark(
                       16, [](QPainter &p, const QRectF &r, const Mark &) { paintIcon(p, Icon::rank, r, kGreyText); },
                       nullptr),
                   QStringLiteral("段位"), dropdownBox(rank_, QMargins(10, 2, 6, 2)), this);
    column->addWidget(rankRow_);

    size_ = denseDropdown("sizeSelector", nullptr);
    for (int n : {9, 13, 19})
        size_->addItem(QStringLiteral("%1 路").arg(n), n);
    connect(size_, &QComboBox::activated, this, [this](int index) {
        // Picking the size already shown also sends activated. Without this check, choosing 19 on
        // a 19-line board would throw away the game in hand for a new one.
        const int n = size_->itemData(index).toInt();
        if (n == c_->size())
            return;
        // The report runs detached, so the new game on the next line does not wait for it.
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("game_start")), "game_start");
        c_->startShown(c_->newGame(n), QStringLiteral("换棋盘"));
    });
    column->addWidget(settingRow(new Mark(
                                     16,
                                     [](QPainter &p, const QRectF &r, const Mark &) {
                                         paintIcon(p, Icon::grid, r, kGreyText);
                                     },
                                     nullptr),
                                 QStringLiteral("棋盘"), dropdownBox(size_, QMargins(10, 2, 6, 2)), this));

    auto *color = new ColorButton(nullptr);
    color->setObjectName(QStringLiteral("colorSelector"));
    color->setToolTip(QStringLiteral("点击换边（会重新开局）"));
    // The colour is read at the click and swapped from there, so the button acts on the
    // controller's current side and not on the one it last painted.
    connect(color, &QAbstractButton::clicked, this,
            [this] { c_->startShown(c_->setHumanColor(opponent(c_->humanColor())), QStringLiteral("换边")); });
    color_ = color;
    colorRow_ = settingRow(new Mark(
                               16,
                               [this](QPainter &p, const QRectF &r, const Mark &) {
                                   // In the 16-px mark the radius is 16 * 0.36 = 5.76, which
                                   // leaves a margin of about 2 px around the stone.
                                   paintDisc(p, r.center(), r.width() * 0.36, c_->humanColor() == Stone::black);
                               },
                               nullptr),
                           QStringLiteral("执子"), color, this);
    column->addWidget(colorRow_);

    // An engine error comes and goes with every retry (a tap on the board tries again): under the
    // last row, the box moves none of the controls above it.
    errorBox_ = new QWidget(this);
    errorBox_->setObjectName(QStringLiteral("opponentError"));
    auto *errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(8, 6, 8, 6);
    errorRow->setSpacing(6);
    // Aligned to the top so that the icon stays beside the first line when the message wraps.
    errorRow->addWidget(new Mark(
                            14,
                            [](QPainter &p, const QRectF &r, const Mark &) {
                                paintIcon(p, Icon::error, r, theme::color(theme::Role::danger));
                            },
                            errorBox_),
                        0, Qt::AlignTop);
    errorText_ = smallLabel(QString(), errorBox_, theme::Role::danger, QFont::Normal, 12);
    errorText_->setObjectName(QStringLiteral("opponentErrorText"));
    // Plain text shows any markup characters in the message literally instead of rendering them.
    errorText_->setTextFormat(Qt::PlainText);  // the engine's or the backend's message
    errorText_->setWordWrap(true);
    errorRow->addWidget(errorText_, 1);
    column->addWidget(errorBox_);

    // The engine's networks cannot play ranks: the choice is kept for an engine that can. The
    // started engine says so after the card is on screen: under the last row, the note moves
    // none of the rows above it.
    rankNote_ = smallLabel(kRankUnavailableText + QStringLiteral("：所用模型不是人类风格模型，各段位下法相同"), this,
                           theme::Role::cautionText, QFont::Normal, 12);
    rankNote_->setObjectName(QStringLiteral("rankNote"));
    rankNote_->setWordWrap(true);
    column->addWidget(rankNote_);

    // Connected and called last, because refresh() uses nearly every widget created above without
    // checking for null.
    connect(c_, &toolkit::ChangeNotifier::changed, this, &OpponentCard::refresh);
    refresh();
}

// Copies the controller's state into the widgets and starts no operation, so it can run on every
// notification, including those caused by this card's own choices.
void OpponentCard::refresh()
{
    const GameController &c = *c_;
    const bool ops = opsEnabled(c);
    const bool vsAiGame = c.mode() == GameMode::vsAI && !c.studyMode();
    sectionIcon_->update();
    // Without an error the box is only hidden; the old text stays in it until the next error
    // replaces it. The label holds the short form of the message and the tooltip the full one.
    errorBox_->setVisible(c.errorMessage().has_value());
    if (c.errorMessage()) {
        errorText_->setText(shortError(*c.errorMessage(), c.errorFailure()));
        errorText_->setToolTip(plainToolTip(fullError(*c.errorMessage())));
    }
    rankRow_->setVisible(vsAiGame);
    // The note needs both conditions: it explains the rank row, so it must not appear while that
    // row is hidden.
    rankNote_->setVisible(vsAiGame && c.rankUnavailable());
    {
        // Blocks the combo box's signals while the controller's value is shown, so that nothing
        // listening to it takes this for a user's choice. The block ends with the braces.
        const QSignalBlocker quiet(rank_);
        rank_->setCurrentIndex(rank_->findData(c.rank().profile));
    }
    rank_->setEnabled(ops);
    {
        const QSignalBlocker quiet(size_);
        // The entries are 9, 13 and 19, so size 13 selects index 1. A size outside the list gives
        // -1, which leaves the box with no selection.
        size_->setCurrentIndex(size_->findData(c.size()));
    }
    size_->setEnabled(ops);
    colorRow_->setVisible(vsAiGame);
    ColorButton *color = color_;
    // The flag is set first because the text is derived from it; the disc and the words therefore
    // cannot disagree.
    color->black = c.humanColor() == Stone::black;
    color->setText(color->black ? QStringLiteral("执黑·我先手") : QStringLiteral("执白·AI先手"));
    // Also while the AI thinks: a new game with the sides swapped ends its wait.
    color->setEnabled(ops);
    color->update();
    // The small stone at the head of the row takes its colour from the controller when painted,
    // and repainting the row repaints this child as well.
    colorRow_->update();
}
