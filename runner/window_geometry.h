#pragma once
// Where the main window opens: as tall as the screen allows up to 940, a width that follows the
// height, centred horizontally with its top edge at the top of the usable screen area.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace runner {

inline constexpr QSize kMinimumContentSize{900, 680};
inline constexpr QSize kContentSizeWithoutScreen{1360, 820};

struct WindowPlacement {
    QSize contentSize;
    std::optional<QPoint> frameTopLeft;  // none: let the window system centre it
};

// visibleArea: the screen less panels and docks, none without a screen; titleBarHeight: what the
// window frame adds to the content's height.
WindowPlacement placeWindow(std::optional<QRect> visibleArea, int titleBarHeight);

}  // namespace runner
