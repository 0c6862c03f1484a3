/*
 * Paints a single line of plain text that shrinks before it is cut. Painting and both queries
 * measure through one static helper against the label's current width, so what they report is what
 * gets drawn. Nothing is cached: each call works the size out again.
 */
#include "ui/kit/fitting_label.h"

#include "ui/kit/plain_tooltip.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Pixel sizes of the theme's fonts are kept as point sizes at 96 dpi (theme::font).
qreal pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

}  // namespace

FittingLabel::FittingLabel(qreal smallestPixelSize, QWidget *parent) : QLabel(parent), smallest_(smallestPixelSize)
{
    setTextFormat(Qt::PlainText);
}

void FittingLabel::setFullText(const QString &text)
{
    setText(text);
    setToolTip(plainToolTip(text));
}

QFont FittingLabel::fittedFont(const QFont &font, const QString &text, qreal width, qreal smallestPixelSize)
{
    if (QFontMetricsF(font).horizontalAdvance(text) <= width)
        return font;
    QFont smaller = font;
    // A 16 px font with a floor of 12 tries 15.5, 15 and so on to 12, each turned into points at
    // 96 dpi (12 px is 9 pt).
    for (qreal size = pixelSizeOf(font) - 0.5; size >= smallestPixelSize; size -= 0.5) {
        smaller.setPointSizeF(size * 72.0 / 96.0);
        if (QFontMetricsF(smaller).horizontalAdvance(text) <= width)
            return smaller;
    }
    // The steps can miss the floor (16 px down to 12.2 ends at 12.5), so it is set here. The
    // minimum keeps a font already below the floor from growing.
    smaller.setPointSizeF(std::min(smallestPixelSize, pixelSizeOf(font)) * 72.0 / 96.0);
    return smaller;
}

QFont FittingLabel::shownFont() const
{
    return fittedFont(font(), text(), width(), smallest_);
}

QString FittingLabel::shownText() const
{
    return QFontMetricsF(shownFont()).elidedText(text(), Qt::ElideRight, width());
}

void FittingLabel::paintEvent(QPaintEvent *)
{
    const QFont font = shownFont();
    QPainter p(this);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, width()));
}
