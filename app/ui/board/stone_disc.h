#pragma once
// A small flat stone for toolbars, cards and pickers (the board paints its own stones).

#include <QPointF>

class QPainter;

// Black, or white with a thin grey ring, at `opacity` of the painter's.
void paintDisc(QPainter &painter, QPointF centre, double radius, bool black, double opacity = 1.0);
