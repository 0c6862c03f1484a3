/*
 * Paints the small pieces of the review panel with theme colours: a tab label, a stone disc and a
 * row for one bad move. The tab and the disc keep one value each, and their setters schedule a
 * repaint only when it changes. The row instead copies its whole look at construction and has the
 * disc, labels and buttons built from it, so a different state needs a new row. Clicks leave the
 * row through the two callbacks it was given.
 */
#include "ui/review/review_widgets.h"

#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

const QColor kGrey = theme::color(theme::Role::mutedText);

}  // namespace

TabChip::TabChip(QWidget *parent) : PaintedButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TabChip::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    // Bold text is wider than normal text, so the size hint changes with the selection and the
    // layout has to ask again.
    updateGeometry();
    update();
}

QSize TabChip::sizeHint() const
{
    const QFont f = theme::font(font(), 14, selected_ ? QFont::Bold : QFont::Normal);
    return {QFontMetrics(f).horizontalAdvance(text()) + 4, 30};
}

void TabChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor colour = selected_ ? theme::color(theme::Role::accent) : kGrey;
    p.setFont(theme::font(font(), 14, selected_ ? QFont::Bold : QFont::Normal));
    p.setPen(colour);
    // The text is centred above the bottom 4 pixels: at the hinted height of 30 it uses rows 0 to
    // 25, and the underline below takes rows 28 and 29.
    p.drawText(rect().adjusted(0, 0, 0, -4), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (selected_) {
        const int textWidth = p.fontMetrics().horizontalAdvance(text());
        p.fillRect(QRect(0, height() - 2, textWidth, 2), colour);
    }
}

StoneDot::StoneDot(int side, QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void StoneDot::setStone(Stone stone)
{
    if (stone_ == stone)
        return;
    stone_ = stone;
    update();
}

void StoneDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel pen straddles the disc's edge, so the inset keeps the outline inside the widget:
    // a side of 12 gives a disc of 10, or 11 with its outline.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme::color(theme::Role::text), 1));
    p.setBrush(theme::color(stone_ == Stone::white ? theme::Role::stoneWhite : theme::Role::stoneBlack));
    p.drawEllipse(disc);
}

BadMoveRow::BadMoveRow(const Look &look, const std::function<void()> &showActual,
                       const std::function<void()> &showRecommended, QWidget *parent)
    : QFrame(parent), look_(look)
{
    setObjectName(QStringLiteral("review_row_%1").arg(look.moveNumber));
    // One line: the texts, then the buttons at the right end. Compact: the buttons go on a line
    // of their own under the texts, so that the number and its loss always stay whole on one line.
    auto *row = new QBoxLayout(look.compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    row->setContentsMargins(10, 6, 8, 6);
    row->setSpacing(look.compact ? 4 : 12);

    auto *texts = new QHBoxLayout;
    texts->setSpacing(8);
    auto *stone = new StoneDot(12, this);
    stone->setStone(look.color);
    texts->addWidget(stone);
    auto *number = new QLabel(QStringLiteral("第 %1 手").arg(look.moveNumber), this);
    number->setObjectName(QStringLiteral("review_rowNumber"));
    texts->addWidget(number);
    auto *loss = new QLabel(look.lossLabel, this);
    loss->setObjectName(QStringLiteral("review_rowLoss"));
    QPalette lossInk = loss->palette();
    lossInk.setColor(QPalette::WindowText, look.severityColor);
    loss->setPalette(lossInk);
    texts->addWidget(loss);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    actual_ = new QPushButton(QStringLiteral("实战"), this);
    actual_->setObjectName(QStringLiteral("review_actual_%1").arg(look.moveNumber));
    recommended_ = new QPushButton(QStringLiteral("AI 推荐"), this);
    recommended_->setObjectName(QStringLiteral("review_recommended_%1").arg(look.moveNumber));
    const std::pair<QPushButton *, bool> buttons[] = {{actual_, look.actualLit}, {recommended_, look.recommendedLit}};
    for (const auto &[button, lit] : buttons) {
        button->setCursor(Qt::PointingHandCursor);
        // The dynamic properties are set before the row is first polished, so style sheet
        // selectors can match them; changing one later would need a repolish.
        button->setProperty("look", QStringLiteral("demo"));
        button->setEnabled(!look.busy);
        button->setProperty("lit", lit);
        buttonRow->addWidget(button);
    }
    row->addLayout(buttonRow);
    // The lambdas hold copies of the callbacks, so the caller's functions may go once the
    // constructor returns. Both must be callable, since a click invokes them unchecked.
    connect(actual_, &QPushButton::clicked, this, [showActual] { showActual(); });
    connect(recommended_, &QPushButton::clicked, this, [showRecommended] { showRecommended(); });
}

// Measures by building a real row, so margins, spacing and button padding count exactly as in a
// shown one. Compact is forced off because stacked lines would report only the wider line's width.
// The parent lets the probe inherit its style, and the probe leaves the parent again when it is
// destroyed on return.
int BadMoveRow::oneLineWidth(const Look &look, QWidget *parent)
{
    Look line = look;
    line.compact = false;
    BadMoveRow probe(
        line, [] {}, [] {}, parent);  // never shown
    probe.ensurePolished();           // the style sheet's fonts and paddings, as when shown
    return probe.layout()->minimumSize().width();
}

void BadMoveRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset puts the 1-pixel border on whole pixels: in a row 100 wide the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = theme::color(theme::Role::surface);
    QColor border = theme::color(theme::Role::border);
    if (look_.selected) {
        fill = look_.severityColor;
        // Only the fill's copy is thinned to a tenth; the border keeps the severity colour's own
        // alpha.
        fill.setAlphaF(0.10f);
        border = look_.severityColor;
    }
    p.fillPath(box, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(box);
}
