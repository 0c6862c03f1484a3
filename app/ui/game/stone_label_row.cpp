/*
 * Lets the player choose what is written on the stones, through a row of three exclusive segments.
 * A click passes the chosen mode to the controller as a detached task, and the controller's change
 * signal brings the row back in line with the mode it holds. The controller thus owns the setting,
 * and the row keeps no copy beyond the checked segment. A dense variant uses smaller sizes and
 * moves the explanation from a visible hint into a tooltip.
 */
#include "ui/game/stone_label_row.h"

#include "toolkit/tasks.h"
#include "ui/game/settings_row_mark.h"
#include "ui/kit/balanced_label.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/rounded_box.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using kit::smallLabel;
using settings_rows::Mark;

namespace {

const QColor kGreen = theme::color(theme::Role::accent);
const QColor kGreyText = theme::color(theme::Role::mutedText);

// One segment of the stone-label selector.
class Segment : public PaintedButton {
public:
    Segment(const QString &text, bool dense, QWidget *parent) : PaintedButton(parent), dense_(dense)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(font(), dense ? 12 : 13, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // may shrink to its minimum
    }
    QSize sizeHint() const override
    {
        // For a text 24 pixels wide the dense segment prefers 24 + 16 = 40 and may shrink to 24 +
        // 2 = 26, so the text itself still fits; the normal one goes from 46 down to 30.
        const int w = fontMetrics().horizontalAdvance(text()) + (dense_ ? 16 : 22);
        return {w, dense_ ? 26 : 32};
    }
    // Dense segments may lose their side padding so that the row fits the 240-px left column.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + (dense_ ? 2 : 6), dense_ ? 22 : 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::color(theme::Role::accentSelected));
            // The filled shape is inset by one pixel, so it stays clear of the widget's edge and
            // of the neighbouring segment, as the layout puts no space between them.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        }
        p.setPen(isChecked() ? kGreen : theme::color(theme::Role::secondaryText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool dense_;
};

}  // namespace

StoneLabelRow::StoneLabelRow(GameController *c, bool dense, QWidget *parent) : QWidget(parent), c_(c)
{
    setObjectName(dense ? QStringLiteral("stoneLabelRowDense") : QStringLiteral("stoneLabelRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dense ? 4 : 6);
    // The drawing callback runs on later paints, long after the constructor has returned, so it
    // captures dense by value.
    auto *pin = new Mark(
        dense ? 14 : 20,
        [dense](QPainter &p, const QRectF &r, const Mark &) { paintIcon(p, Icon::pin, r, dense ? kGreyText : kGreen); },
        this);
    if (dense) {
        setToolTip(QStringLiteral("给棋盘上每颗子标第几手或坐标；AI 讲解说到 D16 时就知道是哪颗子"));
        row->addWidget(pin);
        row->addWidget(smallLabel(QStringLiteral("棋子标注"), this), 1);
    } else {
        row->addWidget(pin, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(smallLabel(QStringLiteral("棋子标注"), this, theme::Role::text, QFont::Bold, 14));
        auto *hint = smallLabel<BalancedLabel>(QStringLiteral("标手数看顺序；标坐标好对上 AI 讲解里的 D16"), this,
                                               theme::Role::mutedText, QFont::Normal, 12);
        texts->addWidget(hint);
        row->addLayout(texts, 1);
    }
    // The segments' outline.
    kit::RoundedBox::Look outline;
    outline.fill = theme::Role::surface;
    outline.edge = theme::Role::border;
    outline.radius = 8;
    auto *frame = new kit::RoundedBox(outline, this);
    auto *segments = new QHBoxLayout(frame);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    const std::pair<StoneLabelMode, const char *> modes[] = {{StoneLabelMode::none, "不标"},
                                                             {StoneLabelMode::moveNumber, "手数"},
                                                             {StoneLabelMode::coordinate, "坐标"}};
    for (const auto &[mode, text] : modes) {
        auto *segment = new Segment(QString::fromUtf8(text), dense, frame);
        segment->setObjectName(QStringLiteral("stoneLabel_") + nameOf(mode));
        // The mode's integer value serves as the button's id. The click handler, segment() and
        // refresh() all rely on this to convert between modes and buttons, so each mode needs a
        // value of its own.
        group_->addButton(segment, int(mode));
        segments->addWidget(segment);
    }
    // idClicked is emitted for clicks but not for setChecked, so refresh can move the selection
    // without sending the mode back to the controller in a loop.
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int id) { toolkit::startDetached(c_->setStoneLabelMode(StoneLabelMode(id)), "棋子标注"); });
    row->addWidget(frame, 0, Qt::AlignVCenter);
    connect(c_, &toolkit::ChangeNotifier::changed, this, &StoneLabelRow::refresh);
    // The signal reports only later changes, so the current mode is read once here; until then no
    // segment is checked.
    refresh();
}

QAbstractButton *StoneLabelRow::segment(StoneLabelMode mode) const
{
    // Gives null for a mode that has no segment in the row.
    return group_->button(int(mode));
}

void StoneLabelRow::refresh()
{
    // The signal may come for changes unrelated to the labels, so nothing is done if the right
    // segment is already checked. Checking one unchecks the previous one, since the group is
    // exclusive. A mode without a segment gives null and leaves the selection as it is.
    if (QAbstractButton *b = group_->button(int(c_->stoneLabelMode())); b && !b->isChecked())
        b->setChecked(true);
}
