#pragma once
// The application's look: colours by role, the palette generated from the seed colour, the dialog
// shape and the product's green gradient. Widgets ask for a role, never for a literal colour; the
// application's style sheet (assets/style/app.qss) names the same roles as "@role".

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>
#include <QString>

namespace theme {

inline constexpr QRgb kSeed = 0xFF2E7D5B;
inline constexpr QRgb kAccentGreen = 0xFF1B6E4F;
inline constexpr QRgb kPageBackground = 0xFFEFE9DC;
inline constexpr QRgb kDanger = 0xFFC0392B;

// Colours by role. The product green is `accent`; the seed only generates the palette's tones.
enum class Role {
    accent,        // the product green: selected entries, links, primary buttons, switches when on
    accentHover,   // a primary button under the pointer
    accentSoft,    // the pale green behind a selected or hovered entry
    accentMuted,   // a primary button that is disabled
    text,          // body text
    mutedText,     // secondary lines and labels
    disabledText,  // text of a control that is disabled
    border,        // card and field outlines, dividers
    borderStrong,  // outlines of fields and drop-downs
    surface,       // cards, dialogs, menus
    surfaceWarm,   // the warm grey of drop-down frames and quiet fills
    switchOff,     // a switch's track when off
    danger,        // errors, destructive actions
    dangerHover,
    dangerSoft,    // the pale red behind a destructive entry under the pointer
    warning,
    scrollHandle,  // a scroll bar's handle
};

QColor color(Role role);
// The role's colour as "#rrggbb" (or "rgba(...)" when translucent), for the style sheet.
QString colorName(Role role);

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
