/*
 * Words what a single move changed, by comparing two ownership maps. zoneDeltas sums the change
 * per zone and groupChanges averages it per group; describeMove lists the leading entries of both
 * and lets purposeOf choose one purpose from them. describeGap uses the same two comparisons, but
 * sets the position after the played move against the one after the engine's first choice. No
 * state is shared, yet the order of both lists matters: they come sorted by size of change, and
 * later steps take the leading or first matching entries.
 */
#include "coach/move_facts.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// Multiplying a Black-positive ownership value by this gives it from the colour's own side.
double sideOf(Stone color)
{
    return color == Stone::black ? 1.0 : -1.0;
}

// Mean of the map over a zone's points, 0 when none lies inside it.
double zoneMean(const OwnershipMap &map, int zone, int size)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y * size + x);
            if (index >= map.size() || BoardBrief::zoneIndex(x, y, size) != zone)
                continue;
            sum += map[index];
            ++count;
        }
    // Avoids dividing by zero when the map is empty or too short to reach the zone.
    return count == 0 ? 0 : sum / count;
}

// A move that lost 3 points or more: the loss, and the zone it lost most in.
std::optional<QString> lossPurpose(std::optional<double> scoreChange, const std::vector<ZoneDelta> &zones)
{
    // A change of exactly -3 counts as a loss. The negated comparison also turns NaN away, which a
    // plain `> -3` test would let through.
    if (!scoreChange || !(*scoreChange <= -3))
        return std::nullopt;
    QString phrase =
        QStringLiteral("这手亏了约 ") + CoachText::rounded(std::fabs(*scoreChange)) + QStringLiteral(" 目");
    // Stays null when no listed zone lost anything; the phrase then gives the loss alone. The
    // pointer refers into the caller's vector, which outlives it.
    const ZoneDelta *worst = nullptr;
    for (const ZoneDelta &z : zones)
        if (z.delta < 0 && (!worst || z.delta < worst->delta))
            worst = &z;
    if (worst)
        phrase += QStringLiteral("，主要丢在") + worst->name;
    return phrase;
}

// A move that weakened an opponent's group (attacked or captured it), else one that strengthened
// one of the mover's own (settled it or made it live).
std::optional<QString> groupPurpose(const OwnershipMap &before, const std::vector<GroupChange> &changes, Stone mover,
                                    int size)
{
    // With the changes sorted by size, the first match is the largest. delta is seen from the
    // group's own side, so an opponent's group has to drop by at least 0.15 to count.
    for (const GroupChange &c : changes) {
        if (c.group.color == mover || c.delta > -0.15)
            continue;
        // Capture wording needs a group that was still at -0.6 or better and now reads as dead;
        // one that was already lower is only called attacked. The literal is compared with text
        // from GroupInfo::statusOf, so the two must be changed together.
        const bool captured =
            GroupInfo::meanMine(c.group, before, size) >= -0.6 && c.after == QStringLiteral("基本已死");
        return (captured ? QStringLiteral("吃掉") : QStringLiteral("攻击")) + c.group.label();
    }
    // Reached only when no opponent's group weakened enough, so attacking takes precedence over
    // the mover's own gains.
    for (const GroupChange &c : changes) {
        if (c.group.color != mover || c.delta < 0.15)
            continue;
        // The rank before the move picks the word: below 3 the group was merely reinforced, at 3
        // or worse it was brought to life.
        const bool settled = GroupInfo::rankOf(GroupInfo::meanMine(c.group, before, size)) < 3;
        return (settled ? QStringLiteral("补强") : QStringLiteral("做活")) + c.group.label();
    }
    return std::nullopt;
}

// A move that gained 3 points or more in its own zone (an invasion where the opponent was ahead,
// an enclosure elsewhere), else one that gained as much in the zone that gained most.
std::optional<QString> zonePurpose(const OwnershipMap &before, Point point, Stone mover, int size,
                                   const std::vector<ZoneDelta> &zones)
{
    const int zone = BoardBrief::zoneIndex(point.x, point.y, size);
    for (const ZoneDelta &z : zones) {
        if (z.zone != zone || z.delta < 3)
            continue;
        // Brings the earlier mean to the mover's side: for White in a zone averaging 0.3 the
        // product is -0.3, so the zone was Black's and the move reads as an invasion.
        if (zoneMean(before, zone, size) * sideOf(mover) < -0.15)
            return QStringLiteral("打入或侵消对方的") + z.name;
        return QStringLiteral("围住") + z.name + QStringLiteral("的实地");
    }
    if (!zones.empty() && zones.front().delta >= 3)
        return QStringLiteral("抢") + zones.front().name + QStringLiteral("的大场");
    return std::nullopt;
}

}  // namespace

QString MoveFacts::describePoint(Point point, int size)
{
    static const std::array<QString, 5> numerals{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                                 QStringLiteral("四"), QStringLiteral("五")};
    const QString zone = BoardBrief::zoneName(BoardBrief::zoneIndex(point.x, point.y, size));
    const QString coord = BoardBrief::gtpCoord(point.x, point.y, size);
    const int line = BoardBrief::lineOf(point.x, point.y, size);
    if (line >= 1 && line <= 5)
        return zone + numerals[std::size_t(line - 1)] + QStringLiteral("线 ") + coord;
    return zone + QLatin1Char(' ') + coord;
}

QString MoveFacts::pvText(const std::vector<Point> &points, Stone firstColor, int size)
{
    if (points.empty())
        return {};
    // At most six moves are written out. A line of nine ends in "（前 6 手，后续略）", and one of three in
    // "（前 3 手）".
    const std::size_t shown = std::min<std::size_t>(points.size(), 6);
    QStringList items;
    Stone color = firstColor;
    for (std::size_t i = 0; i < shown; ++i) {
        items << CoachText::color(color) + QLatin1Char(' ') + BoardBrief::gtpCoord(points[i].x, points[i].y, size);
        // The points carry no colour of their own, so strict alternation from firstColor supplies
        // it.
        color = opponent(color);
    }
    return items.join(QStringLiteral("、")) + QStringLiteral("（前 ") + QString::number(shown) + QStringLiteral(" 手")
           + (points.size() > shown ? QStringLiteral("，后续略") : QString()) + QStringLiteral("）");
}

std::vector<ZoneDelta> MoveFacts::zoneDeltas(const OwnershipMap &before, const OwnershipMap &after, Stone color,
                                             int size)
{
    std::array<double, 9> totals{};
    const double s = sideOf(color);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y * size + x);
            // A point counts only when both maps cover it, since half a difference would look like
            // a swing.
            if (index >= before.size() || index >= after.size())
                continue;
            // A point going from -0.4 to 0.6 adds 1.0 for Black and takes 1.0 away for White.
            totals[std::size_t(BoardBrief::zoneIndex(x, y, size))] += (after[index] - before[index]) * s;
        }
    std::vector<ZoneDelta> deltas;
    for (int zone = 0; zone < 9; ++zone) {
        const double d = totals[std::size_t(zone)];
        // Zones that moved by less than 2 points are dropped, so callers may find the list empty.
        if (d != 0 && std::fabs(d) >= 2)
            deltas.push_back({zone, BoardBrief::zoneName(zone), d});
    }
    // Sorts by absolute size, so a loss of 8 comes ahead of a gain of 5; the sign has to be
    // checked by whoever reads the front.
    std::stable_sort(deltas.begin(), deltas.end(),
                     [](const ZoneDelta &a, const ZoneDelta &b) { return std::fabs(a.delta) > std::fabs(b.delta); });
    return deltas;
}

std::vector<GroupChange> MoveFacts::groupChanges(const GoBoard &board, int size, const OwnershipMap &before,
                                                 const OwnershipMap &after)
{
    std::vector<GroupChange> changes;
    // `board` is the position before the move, so a group that the move captures is still found
    // and can be measured in both maps. The reference is not const because the group is moved into
    // the result below.
    for (GroupInfo &group : BoardBrief::collectGroups(board, size, before)) {
        const double m0 = GroupInfo::meanMine(group, before, size);
        const double m1 = GroupInfo::meanMine(group, after, size);
        // A change of rank is always kept, however small. Within one rank the mean must shift by
        // at least 0.3, so 0.9 to 0.7 is dropped.
        if (GroupInfo::rankOf(m0) == GroupInfo::rankOf(m1) && std::fabs(m1 - m0) < 0.3)
            continue;
        changes.push_back({std::move(group), GroupInfo::statusOf(m0), GroupInfo::statusOf(m1), m1 - m0});
    }
    std::stable_sort(changes.begin(), changes.end(), [](const GroupChange &a, const GroupChange &b) {
        return std::fabs(a.delta) > std::fabs(b.delta);
    });
    return changes;
}

QString MoveFacts::describeMove(const std::optional<OwnershipMap> &after, const std::optional<OwnershipMap> &before,
                                const GoBoard &boardBefore, std::optional<double> scoreChange, Point point,
                                int moveNumber, Stone mover, int size, const QString &label,
                                const std::vector<Point> &pv)
{
    QString text;
    if (!label.isEmpty())
        text += QStringLiteral("【") + label + QStringLiteral("】\n");
    text += QStringLiteral("落点：") + describePoint(point, size) + QLatin1Char('\n');
    if (!pv.empty())
        text += QStringLiteral("后续变化：") + pvText(pv, mover, size) + QLatin1Char('\n');
    // Without both maps nothing can be compared, and the text ends after the point and the line of
    // play.
    if (!after || !before)
        return text;

    const std::vector<ZoneDelta> zones = zoneDeltas(*before, *after, mover, size);
    const std::vector<GroupChange> groups = groupChanges(boardBefore, size, *before, *after);
    QStringList items;
    // Total changes under half a point are left out.
    if (scoreChange && std::fabs(*scoreChange) >= 0.5)
        items << QStringLiteral("整体约 ") + CoachText::signedRounded(*scoreChange) + QStringLiteral(" 目");
    for (std::size_t i = 0; i < zones.size() && i < 3; ++i)
        items << zones[i].name + QStringLiteral("己方约 ") + CoachText::signedRounded(zones[i].delta)
                     + QStringLiteral(" 目");
    for (std::size_t i = 0; i < groups.size() && i < 3; ++i)
        items << groups[i].group.label() + QLatin1Char(' ') + QString::number(groups[i].group.stones)
                     + QStringLiteral(" 子：") + groups[i].before + QStringLiteral(" → ") + groups[i].after;
    if (!items.isEmpty())
        text += QStringLiteral("这手之后：") + items.join(QStringLiteral("；")) + QLatin1Char('\n');
    // purposeOf gets the full lists, not just the three entries shown, so the purpose may name a
    // group or zone missing from the text above.
    text += QStringLiteral("作用：") + purposeOf(*before, groups, scoreChange, point, moveNumber, mover, size, zones)
            + QLatin1Char('\n');
    return text;
}

QString MoveFacts::purposeOf(const OwnershipMap &before, const std::vector<GroupChange> &changes,
                             std::optional<double> scoreChange, Point point, int moveNumber, Stone mover, int size,
                             const std::vector<ZoneDelta> &zones)
{
    // The order is a priority: a move that lost 3 points or more is reported as a loss even if it
    // also weakened a group or gained a zone.
    if (std::optional<QString> loss = lossPurpose(scoreChange, zones))
        return *loss;
    if (std::optional<QString> group = groupPurpose(before, changes, mover, size))
        return *group;
    if (std::optional<QString> area = zonePurpose(before, point, mover, size, zones))
        return *area;
    // With no marked effect, the move number decides: 150 still reads as opening or shape, 151 as
    // endgame.
    return moveNumber <= 150 ? QStringLiteral("布局或整形，归属变化不大") : QStringLiteral("官子");
}

QString MoveFacts::describeGap(const OwnershipMap &firstChoiceAfter, const GoBoard &boardBefore, Stone mover, int size,
                               const OwnershipMap &playedAfter, double gap)
{
    QStringList items;
    if (std::fabs(gap) >= 0.5)
        items << QStringLiteral("整体差约 ") + CoachText::rounded(std::fabs(gap)) + QStringLiteral(" 目");
    // The played result goes in as "before", so a positive delta is what the mover missed. If a
    // zone is worth 8 to the mover after the played move and 12 after the first choice, delta is 4
    // and the text says about 4 fewer.
    const std::vector<ZoneDelta> zones = zoneDeltas(playedAfter, firstChoiceAfter, mover, size);
    for (std::size_t i = 0; i < zones.size() && i < 3; ++i) {
        const ZoneDelta &z = zones[i];
        items << (z.delta > 0 ? z.name + QStringLiteral("少了约 ") + CoachText::rounded(z.delta)
                              : z.name + QStringLiteral("反而多约 ") + CoachText::rounded(std::fabs(z.delta)))
                     + QStringLiteral(" 目");
    }
    // Same argument order as for the zones: `before` holds the status after the played move and
    // `after` the one after the first choice, as the sentence below expects.
    const std::vector<GroupChange> groups = groupChanges(boardBefore, size, playedAfter, firstChoiceAfter);
    for (std::size_t i = 0; i < groups.size() && i < 3; ++i)
        items << groups[i].group.label() + QLatin1Char(' ') + QString::number(groups[i].group.stones)
                     + QStringLiteral(" 子：实际走后是「") + groups[i].before + QStringLiteral("」，首选走后是「")
                     + groups[i].after + QStringLiteral("」");
    // Nothing passed the thresholds, so the two moves are described as equally good choices.
    if (items.isEmpty())
        return QStringLiteral("实际这手与 AI 首选差别很小，可以算同样的选择。\n");
    return QStringLiteral("实际这手比 AI 首选亏在：") + items.join(QStringLiteral("；")) + QLatin1Char('\n');
}
