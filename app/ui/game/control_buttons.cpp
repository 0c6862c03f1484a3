/*
 * Paints three kinds of button by hand: a wide one with the icon beside its text, a rail one with
 * the icon above its caption, and a pill-shaped chip. Colours are worked out in each paintEvent
 * from the button's current state, so nothing about them is stored and a repaint is enough to
 * bring them up to date. The layout of icon and text is computed there too, from the widget's size
 * and the font's measurements.
 */
#include "ui/game/control_buttons.h"

#include "ui/kit/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// These are read once, when the program's static objects are initialised, so theme::color() must
// work before a QApplication exists.
const QColor kGreen = theme::color(theme::Role::accent);
const QColor kRed = theme::color(theme::Role::danger);
const QColor kGrey = theme::color(theme::Role::disabledText);
const QColor kDark = theme::color(theme::Role::text);

}  // namespace

CardButton::CardButton(Icon icon, Style style, QWidget *parent) : PaintedButton(parent), icon_(icon), style_(style)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(38);
    // A button's default policy keeps it at its size hint; these may shrink to their minimum so
    // that two side by side fit the 240-px left column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    // The outline is stroked centred on its path, so the half-pixel inset keeps the 1.2-wide line
    // almost wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The starting colours are those of an enabled outline button; the branches below change only
    // what differs for the other styles and for a disabled button.
    QColor fill = theme::color(theme::Role::onAccent);
    QColor border = kGreen;
    QColor ink = kGreen;
    if (style_ == Style::primary) {
        fill = on ? kGreen : theme::color(theme::Role::borderStrong);
        border = fill;
        ink = on ? theme::color(theme::Role::onAccent) : theme::color(theme::Role::mutedText);
    } else if (style_ == Style::danger) {
        border = on ? theme::color(theme::Role::borderStrong) : theme::color(theme::Role::border);
        ink = on ? kRed : kGrey;
    } else if (!on) {
        border = theme::color(theme::Role::border);
        ink = kGrey;
    }
    // A primary button keeps its solid fill under the mouse. Pressing darkens whichever fill was
    // chosen so far, so this check has to come first.
    if (on && underMouse() && style_ != Style::primary)
        fill = theme::color(theme::Role::accentSoft);
    if (isDown())
        fill = fill.darker(108);
    QPainterPath path;
    path.addRoundedRect(box, 9, 9);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1.2));
    p.drawPath(path);

    const QFont f = theme::font(font(), 13.5, QFont::Bold);
    const double textWidth = QFontMetricsF(f).horizontalAdvance(text());
    const double iconSide = 16;
    const double total = iconSide + 6 + textWidth;
    // Centres icon, gap and text as one group. At width 100 a text of 50 gives a total of 72, so
    // the icon starts at 14 and the text at 36. A text of 90 would start at -6; the icon is held
    // at 6 and the text is elided to 68.
    const double left = std::max(6.0, (width() - total) / 2);
    paintIcon(p, icon_, QRectF(left, (height() - iconSide) / 2, iconSide, iconSide), ink);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(left + iconSide + 6, 0, width() - left - iconSide - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, width() - left - iconSide - 10));
}

RailButton::RailButton(Icon icon, bool danger, QWidget *parent) : PaintedButton(parent), icon_(icon), danger_(danger)
{
    setCursor(Qt::PointingHandCursor);
}

void RailButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    if (on && (underMouse() || isDown())) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(3, 2, -3, -2), 8, 8);
        p.fillPath(path, theme::color(theme::Role::accent, isDown() ? 0x22 : 0x12));
    }
    // Only the icon of a danger button turns red; its caption keeps the normal dark colour.
    const QColor iconColor = !on ? kGrey : danger_ ? kRed : kGreen;
    const QColor captionColor = on ? kDark : kGrey;
    const double iconSide = 20;
    const QFont f = theme::font(font(), 11, QFont::Medium);
    const double captionHeight = QFontMetricsF(f).height();
    // Centres icon, a gap of 3 and caption vertically: at height 50 with a caption 14 high, the
    // icon starts at 6.5 and the caption at 29.5.
    const double top = (height() - iconSide - 3 - captionHeight) / 2;
    paintIcon(p, icon_, QRectF((width() - iconSide) / 2, top, iconSide, iconSide), iconColor);
    p.setFont(f);
    p.setPen(captionColor);
    p.drawText(QRectF(0, top + iconSide + 3, width(), captionHeight), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, width() - 2));
}

StatusChip::StatusChip(Icon icon, const QString &label, QWidget *parent) : PaintedButton(parent), icon_(icon)
{
    setText(label);
    // A compact chip paints only its icon, so the tooltip is then the one place where the label
    // can be read.
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
}

void StatusChip::setCompact(bool compact)
{
    if (compact_ == compact)
        return;
    compact_ = compact;
    // The size hint depends on compact_, so the layout has to ask for it again; update() repaints
    // even if the size ends up unchanged.
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const
{
    if (compact_)
        return {30, 26};
    const QFont f = theme::font(font(), 12, QFont::Bold);
    // The 38 covers what paintEvent places around the text: 10 before the icon, 15 for the icon, 5
    // between them and 8 at the right end. Rounding the text width up keeps its last letter from
    // being cut.
    return {int(std::ceil(QFontMetricsF(f).horizontalAdvance(text()))) + 38, 26};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    p.fillPath(pill, theme::color(theme::Role::accent, underMouse() ? 0x2A : 0x1A));
    const QColor green = kGreen;
    const double iconSide = 15;
    const double left = compact_ ? (width() - iconSide) / 2 : 10;
    paintIcon(p, icon_, QRectF(left, (height() - iconSide) / 2, iconSide, iconSide), green);
    if (!compact_) {
        p.setFont(theme::font(font(), 12, QFont::Bold));
        p.setPen(green);
        p.drawText(QRectF(left + iconSide + 5, 0, width() - left - iconSide - 5, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
