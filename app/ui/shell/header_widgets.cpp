/*
 * Paints the header's small controls by hand over the bar's gradient, mostly in the theme's
 * onAccent colour at various opacities. The setters store the new look and ask for a repaint, and
 * paintEvent() draws from the stored values and the button's live state, such as pressed or
 * disabled. The pill also resizes itself whenever its look is set.
 */
#include "ui/shell/header_widgets.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/theme.h"

#include <QPainter>

namespace {

QColor translucentWhite(double alpha)
{
    QColor c(theme::color(theme::Role::onAccent));
    c.setAlphaF(float(alpha));
    return c;
}

// `_miniStone`: a circle of the colour with a thin grey rim.
void miniStone(QPainter &p, QPointF centre, double radius, const QColor &colour)
{
    p.setPen(QPen(theme::color(theme::Role::mutedText), 0.8));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

}  // namespace

HeaderIconButton::HeaderIconButton(Icon icon, const QString &tooltip, QWidget *parent)
    : PaintedButton(parent), icon_(icon)
{
    setToolTip(tooltip);
    focus_ring::markOnDark(this);
    setFixedSize(sizeHint());
}

void HeaderIconButton::setIcon(Icon icon)
{
    icon_ = icon;
    update();
}

void HeaderIconButton::setGlyph(const QString &glyph)
{
    glyph_ = glyph;
    update();
}

void HeaderIconButton::setDot(bool on)
{
    // refresh-style callers may repeat the same value; an unchanged dot costs no repaint.
    if (dot_ == on)
        return;
    dot_ = on;
    update();
}

void HeaderIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    // Pressed is tested before hover, because the pointer is normally over the button during a
    // press too.
    p.setBrush(translucentWhite(isDown() ? 0.30 : underMouse() ? 0.24 : 0.16));
    p.drawRoundedRect(box, 9, 9);
    const QColor ink = isEnabled() ? theme::color(theme::Role::onAccent) : translucentWhite(0.4);
    if (!glyph_.isEmpty()) {
        p.setPen(ink);
        p.setFont(theme::font(font(), 18));
        p.drawText(box, Qt::AlignCenter, glyph_);
    } else {
        // The box is 34 px after its 1 px inset, so 8 px on each side leaves an 18 px icon.
        paintIcon(p, icon_, box.adjusted(8, 8, -8, -8), ink);
    }
    if (dot_) {
        // Painted last so that the dot lies over the icon or glyph.
        p.setPen(QPen(theme::color(theme::Role::onAccent), 1.5));
        p.setBrush(theme::color(theme::Role::recording));
        p.drawEllipse(QPointF(box.right() - 3, box.top() + 3), 4.5, 4.5);
    }
}

ModePill::ModePill(QWidget *parent) : PaintedButton(parent)
{
    // No size is fixed here; that happens in setLook(), which the owner calls before the pill has
    // its proper width.
    focus_ring::markOnDark(this);
    setToolTip(QStringLiteral("切换模式"));
}

void ModePill::setLook(Icon icon, const QString &text, bool compact)
{
    icon_ = icon;
    setText(text);
    compact_ = compact;
    // Must come after compact_ is stored, because sizeHint() reads it: 104 px wide when compact,
    // else 140.
    setFixedSize(sizeHint());
    update();
}

void ModePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps its straight
    // edges sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(translucentWhite(0.35), 1));
    p.setBrush(translucentWhite(isDown() ? 0.30 : 0.18));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const double side = 18;
    double x = 12;
    paintIcon(p, icon_, QRectF(x, (height() - side) / 2, side, side), theme::Role::onAccent);
    x += side + 6;
    p.setPen(theme::color(theme::Role::onAccent));
    p.setFont(theme::font(font(), 14, QFont::DemiBold));
    // Here x is 12 + 18 + 6 = 36, so the text gets 140 - 36 - 26 = 78 px, or 42 in the compact
    // form. It ends 2 px before the chevron, and longer text is cut with an ellipsis.
    const QRectF textBox(x, 0, width() - x - 26, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    const int iconTop = (height() - 16) / 2;  // whole pixels
    paintIcon(p, Icon::chevronDown, QRectF(width() - 24, iconTop, 16, 16), theme::Role::onAccent);
}

LogoMark::LogoMark(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void LogoMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(translucentWhite(0.18));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    miniStone(p, QPointF(14, 14), 8, theme::color(theme::Role::stoneBlack));
    // Drawn second, so the light stone covers part of the dark one. The centres are about 11 px
    // apart, less than two radii (16), and the pair spans 6 to 30 in the 36 px square.
    miniStone(p, QPointF(22, 22), 8, theme::color(theme::Role::surface));
}
