#pragma once
// The review panel's painted icons, on the same 24-unit grid as the screen's icons.

#include <QColor>
#include <QIcon>

enum class ReviewIcon { first, previous, next, last, exit, trend, flask, teach };

QIcon reviewIcon(ReviewIcon kind, QColor colour, int size = 18);
