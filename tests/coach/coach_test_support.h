#pragma once
// Shared by the coach tests: ownership maps drawn point by point.

#include "coach/board_brief.h"

#include <utility>
#include <vector>

// A map of `size` x `size` zeros with the listed points set.
inline OwnershipMap mapWith(int size, std::initializer_list<std::pair<Point, double>> values)
{
    OwnershipMap map(std::size_t(size * size), 0.0);
    for (const auto &[p, v] : values)
        map[std::size_t(p.y * size + p.x)] = v;
    return map;
}

// Sets every listed point of the map to one value.
inline void setAll(OwnershipMap &map, int size, const std::vector<Point> &points, double value)
{
    for (const Point &p : points)
        map[std::size_t(p.y * size + p.x)] = value;
}
