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
inline constexpr QRgb kAlert = 0xFFB3261E;
inline constexpr QRgb kInfo = 0xFF1565C0;
inline constexpr QRgb kNoticeBrown = 0xFF6B4A2B;
inline constexpr QRgb kNoticeGreen = 0xFF227A57;

// Colours by role. The product green is `accent`; the seed only generates the palette's tones.
enum class Role {
    accent,            // the product green: selected entries, links, primary buttons, switches when on
    accentHover,       // a primary button under the pointer
    accentSoft,        // the pale green behind a selected or hovered entry
    accentSelected,    // the fill of a selected segment or tool
    accentWash,        // a faint green behind chips, stat boxes and links
    accentWashStrong,  // the same under the pointer or checked
    accentLine,        // the translucent green outline of a chip or a tool card
    accentMuted,       // a primary button that is disabled
    brand,             // the seed's green at its own tone: the palette's highlight, the microphone
    brandWash,         // a faint tint of the seed's green behind the microphone and a chosen tile
    onAccent,          // text and icons on the green, on a coloured fill or on the board's dark bar
    text,              // body text
    onSurface,         // the palette's own text: a near-black with a trace of the seed's green, the
                       // titles and lines of the cloud, sound and confirm dialogs
    secondaryText,     // the quieter dark grey of values and row texts
    mutedText,         // secondary lines and labels
    disabledText,      // text of a control that is disabled
    iconInk,           // the dark green-grey of tool icons
    border,            // card and field outlines, dividers
    borderStrong,      // outlines of fields and drop-downs
    surface,           // cards, dialogs, menus
    surfaceWarm,       // the warm grey of drop-down frames, quiet fills and the coach's bubbles
    page,              // the game page behind the cards
    switchOff,         // a switch's track when off
    danger,            // errors, destructive actions
    dangerHover,
    dangerSoft,    // the pale red behind a destructive entry under the pointer
    dangerMuted,   // a destructive button that is disabled
    alert,         // the error toast and the error banner
    warning,       // a blunder, a marked point, the loss figures
    caution,       // a mistake (less than a blunder)
    cautionText,   // a note that something is limited
    recording,     // the microphone while it records, an unread badge
    info,          // trying a variation, the information banner
    infoSoft,      // the pale blue behind the variation strip
    noticeBrown,   // the banner of the engine's start notices
    noticeGreen,   // the banner of the backend's notices
    scrollHandle,  // a scroll bar's handle
    shadow,        // black, for shadows and scrims at an alpha of the caller's
    darkCapsule,   // the board's floating bar in focus mode
    // The board and its stones (their pixel tests hold these values).
    boardWoodLight,
    boardWoodDark,
    boardInk,  // lines, star points and coordinates
    boardFrameLight,
    boardFrameDark,
    boardPinned,     // a pinned suggestion
    boardPinnedInk,  // a pinned suggestion's number on a white stone
    stoneBlack,
    stoneBlackShine,
    stoneWhite,
    stoneWhiteShade,
    stoneWhiteEdge,
    stoneOutline,
    discRim,  // the rim of a small flat white stone on a button
    // The win-rate chart's two sides.
    chartBlackSide,
    chartWhiteSide,
    // The sign-in providers' own colours.
    wechat,
    alipay,
};

QColor color(Role role);
// The role's colour at `alpha` (0-255), for shadows, scrims and translucent fills.
QColor color(Role role, int alpha);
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
