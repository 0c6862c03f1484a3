#pragma once
// The game screen's small line icons, drawn with QPainter so that no icon font is needed.

#include <QColor>
#include <QRectF>

class QPainter;

enum class Icon {
    touchApp, school, error, restart, hourglass, smartToy, campaign, people,  // the banner's
    refresh, undo, pass, judge, flag, review, settings, chat, close, check, stop, layersClear,
    exitFullscreen, timeline, chevronsLeft, chevronsRight,
};

// Draws `icon` centred in `box` (a square works best) in `color`.
void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color);
