/*
 * Turns window sizes into pixel geometry and drawer gestures into ratios. In landscape the left
 * side is settled first, then the right column, and the board gets what remains, up to the height.
 * Drawer ratios are fractions of the page height.
 */
#include "ui/game/screen_layout.h"

#include <algorithm>
#include <cmath>

namespace layout {

Arrangement chooseArrangement(double width, double height, bool focusMode)
{
    if (focusMode)
        return Arrangement::focus;
    if (height > 0 && std::isfinite(width / height) && width / height >= 1.15)
        return Arrangement::landscape;
    return Arrangement::portrait;
}

LandscapeColumns landscapeColumns(const LandscapeInput &in)
{
    LandscapeColumns c;
    const double W = in.width;
    const double e = in.height - 20;  // the board view keeps 8 px above and 12 px below the board
    c.hidden = in.studyMode || in.reviewing;
    // 548 is the full left column of 240 plus the 308 used below, which covers the right column's
    // minimum of 300 and an 8-px gap.
    c.tight = W - 548 < e;
    c.rail = !c.hidden && (c.tight || in.leftRail);
    c.left = c.hidden ? 0 : c.rail ? 72 : 240;
    c.railToggle = c.rail && !c.tight;
    const double rest = W - c.left - 308;
    // At 760 x 600, e is 580 and the rail is 72, so rest is 380: below both limits, and the right
    // column shrinks to 44.
    c.forced = rest < e && rest < 400;
    // At 1280 x 800 with the rail, 0.8 * (1280 - 72 - 780 - 8) gives 336, and the board keeps its
    // full 780.
    c.right = in.rightCollapsed || c.forced ? 44 : std::clamp(0.8 * (W - c.left - e - 8), 300.0, 560.0);
    c.board = std::min(W - c.left - c.right - 8, e);
    c.collapsible = c.board < e && !c.forced && !in.reviewing && !in.studyMode;
    c.barLift = std::max(in.height - 8 - c.board, 0.0);
    return c;
}

CenterColumn centerColumn(double width, double height)
{
    const double b = std::min(width - 8, height - 20);
    return {b, (height - 20) - b >= 50};
}

PortraitLayout portraitLayout(const PortraitInput &in)
{
    PortraitLayout p;
    const double W = in.width;
    const double H = in.height;
    p.actionBar = in.bottomInset + kActionBarHeight;
    // The 220 floor wins even when the height cannot hold it.
    p.board = std::max(std::min(W, H - kPortraitStatusBar - p.actionBar - kDrawerPeek), 220.0);
    // Without the action bar (review) the drawer stands on the screen's bottom, not on an empty band.
    const double under = in.actionBarShown ? p.actionBar : in.bottomInset;
    p.drawerRoom = std::max(H - under - kDrawerPeek - kPortraitStatusBar, 0.0);
    p.drawerMax = H > 0 ? p.drawerRoom / H : 0;
    p.open = in.drawerRatio > 0;
    p.drawerExtra = p.open ? std::clamp(H * in.drawerRatio, 0.0, p.drawerRoom) : 0;
    p.drawerBottom = in.keyboardInset > 0 ? in.keyboardInset : under;
    p.drawerHeight = kDrawerPeek + p.drawerExtra;
    p.statusWidth = std::min(W - 8, p.board - 20);
    return p;
}

double drawerOpenFraction(double drawerMax, double pageHeight)
{
    double f = std::min(drawerMax, 0.45);
    if (pageHeight > 0)
        f = std::min(f, 460 / pageHeight);
    return f;
}

double reviewOpenRatio(double drawerMax, double pageHeight)
{
    if (pageHeight > 0)
        return std::min(158 / pageHeight, drawerMax);
    return std::min(drawerMax, 0.45);
}

double dragDrawer(double ratio, double dy, double pageHeight, double drawerMax)
{
    // A closed drawer is dragged as if from 0.3. On a 1000-px page, 50 px up gives 0.35, while 130
    // px down gives 0.17, which snaps shut.
    const double r = ratio == 0 ? 0.3 : ratio;
    const double P = pageHeight > 0 ? pageHeight : 1;
    const double next = std::clamp(r - dy / P, 0.0, std::max(drawerMax, 0.0));
    return next < 0.18 ? 0 : next;
}

double settleDrawer(double ratio, double velocity, double drawerMax)
{
    if (velocity > 620)
        return 0;
    if (velocity < -620)
        return drawerMax;
    // A slow release goes to the nearest stop, and a tie to the lower one. With drawerMax 0.7, 0.6
    // settles at 0.7 and 0.2 at 0.
    const double targets[] = {0, std::min(drawerMax, 0.45), drawerMax};
    double best = targets[0];
    for (double t : targets)
        if (std::abs(t - ratio) < std::abs(best - ratio))
            best = t;
    return best;
}

}  // namespace layout
