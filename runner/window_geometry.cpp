#include "window_geometry.h"

#include <algorithm>

namespace runner {

WindowPlacement placeWindow(std::optional<QRect> visibleArea, int titleBarHeight)
{
    if (!visibleArea)
        return {kContentSizeWithoutScreen, std::nullopt};
    const QRect v = *visibleArea;
    const int height = std::min(940, v.height() - titleBarHeight);
    const int width = std::min(v.width(), height - 92 + 600);
    // The window never opens below its minimum size, even on a screen smaller than that.
    const QSize content(std::max(width, kMinimumContentSize.width()), std::max(height, kMinimumContentSize.height()));
    const QPoint topLeft(v.x() + (v.width() - content.width()) / 2, v.y());
    return {content, topLeft};
}

}  // namespace runner
