#pragma once
// The application's look: the palette generated from the seed colour, the dialog shape and the
// product's green gradient.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

namespace theme {

inline constexpr QRgb kSeed = 0xFF2E7D5B;
inline constexpr QRgb kAccentGreen = 0xFF1B6E4F;
inline constexpr QRgb kPageBackground = 0xFFEFE9DC;
// Every dialog that sets no shape of its own has these rounded corners.
inline constexpr qreal kDialogCornerRadius = 14;

// `base` at a size in logical pixels (fractions kept) and a weight.
QFont font(const QFont &base, qreal pixelSize, int weight = QFont::Normal);

// The seed's hue at a tone from 0 (black) to 100 (white), saturation scaled by `chroma`.
QColor tone(QRgb seed, int toneValue, qreal chroma = 1.0);

QPalette palette();

// The product's green gradient across `rect`, light at the top left.
QLinearGradient brandGradient(const QRectF &rect);

}  // namespace theme
