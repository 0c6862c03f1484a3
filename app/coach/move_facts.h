#pragma once
// What one move did, for the coach: the groups and zones whose status it changed, its purpose,
// and the texts that say so.

#include "coach/board_brief.h"
#include "coach/move_facts_result.h"

#include <QString>

#include <optional>
#include <vector>

// A group whose status moved across a move.
struct GroupChange {
    GroupInfo group;
    QString before;
    QString after;
    double delta = 0;  // own-perspective mean after minus before
};

// A zone whose ownership moved, in points seen from one colour.
struct ZoneDelta {
    int zone = 0;
    QString name;
    double delta = 0;
};

// What one move did, what it was for and where it falls short of the engine's first choice.
// Score changes and gaps are in points from the mover's side.
class MoveFacts {
public:
    // "左上角三线 C16", "中腹 K10".
    static QString describePoint(Point point, int size);
    // "黑 D4、白 Q16、黑 C3（前 3 手）"; empty for an empty line.
    static QString pvText(const std::vector<Point> &points, Stone firstColor, int size);
    static std::vector<ZoneDelta> zoneDeltas(const OwnershipMap &before, const OwnershipMap &after, Stone color,
                                             int size);
    static std::vector<GroupChange> groupChanges(const GoBoard &board, int size, const OwnershipMap &before,
                                                 const OwnershipMap &after);
    static QString describeMove(const std::optional<OwnershipMap> &after, const std::optional<OwnershipMap> &before,
                                const GoBoard &boardBefore, std::optional<double> scoreChange, Point point,
                                int moveNumber, Stone mover, int size, const QString &label,
                                const std::vector<Point> &pv = {});
    static QString purposeOf(const OwnershipMap &before, const std::vector<GroupChange> &changes,
                             std::optional<double> scoreChange, Point point, int moveNumber, Stone mover, int size,
                             const std::vector<ZoneDelta> &zones);
    static QString describeGap(const OwnershipMap &firstChoiceAfter, const GoBoard &boardBefore, Stone mover, int size,
                               const OwnershipMap &playedAfter, double gap);
};
