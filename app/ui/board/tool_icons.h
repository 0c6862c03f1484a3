#pragma once
// The line icons of the board toolbars, the study panel and the settings cards, drawn with
// QPainter on the same 24 x 24 grid as the screen's other icons.

#include <QColor>
#include <QRectF>

class QPainter;

enum class ToolIcon {
    backspace, sweep, firstPage, lastPage, chevronLeft, chevronRight, play, pause, grid, pin, rank,
};

// Draws `icon` centred in `box` in `color`.
void paintToolIcon(QPainter &painter, ToolIcon icon, const QRectF &box, const QColor &color);

// A small flat stone: black, or white with a thin grey ring.
void paintDisc(QPainter &painter, QPointF centre, double radius, bool black, double opacity = 1.0);
