#pragma once
// The board as the coach describes it: groups with their liberties and ownership, the zones of
// the board and whose they are, read from a position and the engine's ownership estimate.

#include "core/go_board.h"

#include <QString>

#include <optional>
#include <vector>

// The engine's ownership estimate of every point, index x + y * size, each in -1..+1 with
// Black positive. A short list simply covers fewer points.
using OwnershipMap = std::vector<double>;

// One group of stones as the coach describes it.
struct GroupInfo {
    Stone color = Stone::black;
    int stones = 0;
    int liberties = 0;
    QString anchor;                       // display coordinate of the stone farthest from the centre
    std::vector<Point> points;            // in the order the group search found them
    std::optional<double> meanOwnership;  // Black positive; none when no point lies in the map

    // "白 Q16 一带".
    QString label() const;
    // The status word of the own-perspective mean; without a mean "气紧" for two liberties or
    // fewer, else empty.
    QString status() const;

    // Levels 0 (安定) to 4 (基本已死) of a mean seen from the group's own colour.
    static int rankOf(double mine);
    static QString statusOf(double mine);
    // The group's own-perspective mean over its points inside the map; 0 when none is.
    static double meanMine(const GroupInfo &group, const OwnershipMap &map, int size);
};

// Board-wide texts for the coach: which groups need attention and how the nine zones split.
class BoardBrief {
public:
    static QString gtpCoord(int x, int y, int size);
    // Zone 0 (top left) to 8 (bottom right) of the 3 x 3 grid.
    static int zoneIndex(int x, int y, int size);
    static QString zoneName(int zone);
    // The line counted from the nearest edge, from 1.
    static int lineOf(int x, int y, int size);

    // Every group, in the order of its first stone scanning rows from the top.
    static std::vector<GroupInfo> collectGroups(const GoBoard &board, int size, const OwnershipMap &map);
    // The groups that need attention, every line ended.
    static QString build(const GoBoard &board, int size, const OwnershipMap &map);
    // "【分区形势】…。" without a line end.
    static QString zoneOverview(const OwnershipMap &map, int size);
};

// The small words and numbers every coach text shares.
class CoachText {
public:
    // "黑" or "白".
    static QString color(Stone color);
    // A point as the coach writes it: its display coordinate, or "停一手" for a pass.
    static QString move(const std::optional<Point> &point, int size);
    // An integer rounded half away from zero.
    static QString rounded(double value);
    // "+" for 0 or more, else "−" (U+2212), followed by the rounded magnitude.
    static QString signedRounded(double value);
};
