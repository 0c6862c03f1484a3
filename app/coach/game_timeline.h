#pragma once
// How a game turned, for the coach: the zones that swung most and the groups that fell, from the
// ownership maps of a whole-game analysis.

#include "coach/board_brief.h"
#include "core/go_game.h"

#include <QString>

#include <map>
#include <vector>

// How the game turned: the zones that swung most and the groups whose status fell, read from
// the ownership maps after the analysed moves.
class GameTimeline {
public:
    // One zone line and its swing in points.
    struct ZoneLine {
        double mag = 0;
        QString text;
    };
    // One group line and its weight.
    struct GroupLine {
        int severity = 0;
        QString text;
    };

    // The timeline text with its heading, or empty with 3 analysed moves or fewer or nothing to say.
    static QString build(const std::vector<PlacedStone> &setup, const std::vector<Move> &moves,
                         const std::map<int, OwnershipMap> &ownershipAfter, int size);
    // Zone swings, largest first; `used` are the analysed move numbers, ascending.
    static std::vector<ZoneLine> zoneTurns(const std::vector<Move> &moves, int size,
                                           const std::map<int, OwnershipMap> &ownershipAfter,
                                           const std::vector<int> &used);
    // Groups that turned uncertain or fell, most severe first.
    static std::vector<GroupLine> groupTurns(const std::vector<PlacedStone> &setup, const std::vector<Move> &moves,
                                             int size, const std::map<int, OwnershipMap> &ownershipAfter,
                                             const std::vector<int> &used);
};
