#pragma once
// The game screen's small line icons, drawn with QPainter so that no icon font is needed.

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

enum class Icon {
    touchApp, school, error, restart, hourglass, smartToy, campaign, people,  // the banner's
    refresh, undo, pass, judge, flag, review, settings, chat, close, check, stop, layersClear,
    exitFullscreen, timeline, chevronsLeft, chevronsRight,
};

// Draws `icon` centred in `box` (a square works best) in `color`.
void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color);

// Runs `draw` on a 24 x 24 grid that fills the square centred in `box`, antialiased; the painter
// is restored afterwards. The line icons are drawn on this grid.
void paintOnIconGrid(QPainter &painter, const QRectF &box, const std::function<void(QPainter &)> &draw);
