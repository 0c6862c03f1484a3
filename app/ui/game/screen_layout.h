#pragma once
// Where the game screen's parts go and how large they are, for every window shape: pure
// functions of the layout area's size and a few screen and game flags.

#include <optional>

namespace layout {

enum class Arrangement { focus, landscape, portrait };

// Focus mode first; landscape when W / H >= 1.15; otherwise (or when the ratio is undefined) portrait.
Arrangement chooseArrangement(double width, double height, bool focusMode);

struct LandscapeInput {
    double width = 0;
    double height = 0;
    bool studyMode = false;
    bool reviewing = false;
    bool leftRail = false;        // the user collapsed the left column
    bool rightCollapsed = false;  // the user collapsed the right column
};

struct LandscapeColumns {
    bool hidden = false;       // no left side at all (study mode or review)
    bool tight = false;        // the window is too narrow for the full left column
    bool rail = false;         // the left side is the narrow rail
    double left = 0;           // L: 0, 72 or 240
    bool forced = false;       // the right column is squeezed to 44 px by the window's width
    double right = 0;          // R
    double board = 0;          // B: the board's side
    bool collapsible = false;  // the right column offers its collapse button
    double barLift = 0;        // space under the right column's toolbar strip, level with the board's bottom
    bool railToggle = false;   // the rail carries its own expand toggle (not when tight)
};

LandscapeColumns landscapeColumns(const LandscapeInput &in);

// The centre column: the board's side in a column of Wc x Hc, and whether the info bar fits under it.
struct CenterColumn {
    double board = 0;
    bool infoBar = false;
};
CenterColumn centerColumn(double width, double height);

inline constexpr double kDrawerPeek = 182;
inline constexpr double kPortraitStatusBar = 36;
inline constexpr double kActionBarHeight = 52;

struct PortraitInput {
    double width = 0;
    double height = 0;
    double bottomInset = 0;    // safe-area inset at the bottom
    double keyboardInset = 0;  // an on-screen keyboard's height
    double drawerRatio = 0;
    bool actionBarShown = true;  // the action bar (or a board toolbar in its place) is on screen
};

struct PortraitLayout {
    double actionBar = 0;   // A = bottom inset + 52
    double board = 0;       // b: the board box's side
    double drawerRoom = 0;  // m: the most the drawer can grow above its peek
    double drawerMax = 0;   // m / H
    bool open = false;
    double drawerExtra = 0;   // x: the drawer's height above its peek
    double drawerBottom = 0;  // distance of the drawer's bottom edge from the screen's bottom:
                              // the keyboard, else the action bar, else the bottom inset
    double drawerHeight = 0;  // 182 + x
    double statusWidth = 0;   // the status bar's width
};

PortraitLayout portraitLayout(const PortraitInput &in);

// The drawer's usual open fraction: min(drawerMax, 0.45, 460 / pageHeight), the last term only
// once the page was measured.
double drawerOpenFraction(double drawerMax, double pageHeight);

// The fraction the drawer opens to in review: 158 px of the page, at most drawerMax; before the
// page is measured, min(drawerMax, 0.45).
double reviewOpenRatio(double drawerMax, double pageHeight);

// Dragging the handle by dy px (down positive) on a page P px high.
double dragDrawer(double ratio, double dy, double pageHeight, double drawerMax);

// Releasing the handle at a vertical speed (px/s, down positive): the fraction it settles at.
double settleDrawer(double ratio, double velocity, double drawerMax);

}  // namespace layout
