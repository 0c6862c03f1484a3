#pragma once
// The turns and mirrorings of a square board that leave a position as it is, and an ownership map
// made as symmetric as the position. An engine that searches one move of each symmetric set
// averages an ownership that leans to the part of the board it searched; the position's own
// symmetries even it out again.

#include "core/go_board.h"

#include <vector>

// The eight turns and mirrorings of a square board, by number; 0 is the identity.
inline constexpr int kBoardSymmetries = 8;

// Where `symmetry` takes point p of a board of `size`.
Point symmetricPoint(Point p, int symmetry, int size);

// The symmetries (ascending, 0 always first) under which the position is unchanged: every stone,
// and the point a ko forbids.
std::vector<int> positionSymmetries(const GoBoard &board);

// An ownership map (index x + y * size, as the board's cells) averaged over the position's
// symmetries: each point takes the mean of its images. A map of another length, or a position
// whose only symmetry is the identity, comes back unchanged.
std::vector<double> symmetricOwnership(const GoBoard &board, const std::vector<double> &ownership);
