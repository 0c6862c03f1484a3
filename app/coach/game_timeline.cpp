/*
 * Turns ownership maps taken after various moves into a short Chinese account of how the game
 * turned. build collects the move numbers that can be used, passes them to zoneTurns and
 * groupTurns, and prints the leading lines of each sorted result. Zone lines compare neighbouring
 * analysed moves area by area, while group lines replay the record and follow the groups on the
 * final board through the maps. Both need `used` in ascending order with a map for every number in
 * it, because the lookups go through `at`, which throws on a missing key. Map values are positive
 * for Black.
 */
#include "coach/game_timeline.h"

#include "core/number_text.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// "第 31~40 手之间" or, for consecutive numbers, "第 40 手（黑 Q16）".
QString movesBetween(int previous, int current, const std::vector<Move> &moves, int size)
{
    // Analysed moves may lie apart, so a change can only be placed within a span: 30 and 40 give
    // "第 31~40 手之间", while 39 and 40 name move 40 itself.
    if (current - previous > 1)
        return QStringLiteral("第 ") + QString::number(previous + 1) + QLatin1Char('~') + QString::number(current)
               + QStringLiteral(" 手之间");
    // Move numbers start at 1 and the vector at 0, so current must lie in 1..moves.size(); build
    // filters `used` to that range.
    const Move &move = moves[std::size_t(current - 1)];
    return QStringLiteral("第 ") + QString::number(current) + QStringLiteral(" 手（") + CoachText::color(move.color)
           + QLatin1Char(' ') + CoachText::move(move.point, size) + QStringLiteral("）");
}

// Names the side a Black-positive sum favours; exactly zero is named Black.
QString sumColor(double sum)
{
    return sum >= 0 ? QStringLiteral("黑") : QStringLiteral("白");
}

// Adds up ownership per zone with Black positive, so 12 points of Black and 7 of White in one zone
// leave 5. Points beyond the end of a short map add nothing.
std::array<double, 9> zoneSums(const OwnershipMap &map, int size)
{
    std::array<double, 9> sums{};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y * size + x);
            if (index < map.size())
                sums[std::size_t(BoardBrief::zoneIndex(x, y, size))] += map[index];
        }
    return sums;
}

// One reading of a group: after move k its stones had mean ownership `mine`, positive when they
// belong to the group's own colour.
struct Sample {
    int k = 0;
    double mine = 0;
};

// Plays the record on `board` and answers the number of the move whose stone stands on each
// point; 0 for a set-up stone or an empty point.
std::vector<int> placeRecord(GoBoard &board, const std::vector<PlacedStone> &setup, const std::vector<Move> &moves,
                             int size)
{
    std::vector<int> placedAt(std::size_t(size * size), 0);
    // Set-up stones must stand before the replay, since captures depend on them. Their entries
    // stay 0, which makes them count as present at every analysed move.
    for (const PlacedStone &s : setup)
        board.setStone(s.point.x, s.point.y, s.stone);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move &move = moves[i];
        if (!move.point)
            continue;
        // Passes and refused moves record no stone but still use up a number, because the number
        // comes from i and not from a count of stones.
        const MoveResult result = board.play(move.point->x, move.point->y, move.color);
        if (!result.ok)
            continue;
        placedAt[std::size_t(move.point->y * size + move.point->x)] = int(i + 1);
        // A captured stone's number is cleared. If move 12's stone is taken and the point is
        // filled again at move 61, the entry ends as 61.
        for (const Point &p : result.captured)
            placedAt[std::size_t(p.y * size + p.x)] = 0;
    }
    return placedAt;
}

// The group's ownership seen from its own side after each move of `used`, over the stones it
// already had then; a move after which it had none gives no sample.
std::vector<Sample> groupSamples(const GroupInfo &group, const std::vector<int> &used,
                                 const std::map<int, OwnershipMap> &ownershipAfter, const std::vector<int> &placedAt,
                                 int size)
{
    // Flips the Black-positive values for White, so that a high sample means a healthy group for
    // either colour.
    const double side = group.color == Stone::black ? 1.0 : -1.0;
    std::vector<Sample> samples;
    for (int k : used) {
        const OwnershipMap &map = ownershipAfter.at(k);
        double sum = 0;
        int count = 0;
        for (const Point &p : group.points) {
            const std::size_t index = std::size_t(p.y * size + p.x);
            // A stone played at move 45 is left out of the sample for move 40, when its point was
            // not yet part of the group.
            if (placedAt[index] > k || index >= map.size())
                continue;
            sum += map[index];
            ++count;
        }
        // The count check also prevents a division by zero. A White group with values -0.9, -0.6
        // and -0.3 sums to -1.8 and gives a sample of 0.6.
        if (count > 0)
            samples.push_back({k, side * sum / count});
    }
    return samples;
}

// Where a group's samples first turn weak (rank 2) and first fall (rank 3), and its largest drop
// between two samples.
struct Turning {
    // Both are indexes into the samples and at least 1 when set, so the sample before them can be
    // read.
    std::optional<std::size_t> turn;
    std::optional<std::size_t> fall;
    double largestDrop = 0;
};

// Compares each sample with the one before it, so a group already at rank 2 in its first sample
// has no turn until it has recovered and weakened again. A jump from rank 1 to rank 3 sets turn
// and fall to the same index.
Turning turningOf(const std::vector<Sample> &samples)
{
    Turning found;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const int previous = GroupInfo::rankOf(samples[i - 1].mine);
        const int level = GroupInfo::rankOf(samples[i].mine);
        if (!found.turn && level >= 2 && previous < 2)
            found.turn = i;
        if (!found.fall && level >= 3 && previous < 3)
            found.fall = i;
        // Starting from 0 means rises never count: samples 0.8, 0.3, 0.6, 0.5 give a largest drop
        // of 0.5.
        found.largestDrop = std::max(found.largestDrop, samples[i - 1].mine - samples[i].mine);
    }
    return found;
}

// "第 12 手时「…」，第 30 手（黑 Q16）后转「…」，现在「…」".
QString groupStory(const std::vector<Sample> &samples, const Turning &turning, const std::vector<Move> &moves, int size)
{
    // The samples must not be empty, as the first and last are read unconditionally; groupTurns
    // passes at least two.
    QStringList parts;
    parts << QStringLiteral("第 ") + QString::number(samples.front().k) + QStringLiteral(" 手时「")
                 + GroupInfo::statusOf(samples.front().mine) + QStringLiteral("」");
    if (const std::optional<std::size_t> turn = turning.turn)
        parts << movesBetween(samples[*turn - 1].k, samples[*turn].k, moves, size) + QStringLiteral("后转「")
                     + GroupInfo::statusOf(samples[*turn].mine) + QStringLiteral("」");
    // When one step caused both, the turn clause already tells it. An unset turn compares unequal,
    // so a group that began at rank 2 still gets its fall clause.
    if (const std::optional<std::size_t> fall = turning.fall; fall && fall != turning.turn)
        parts << movesBetween(samples[*fall - 1].k, samples[*fall].k, moves, size) + QStringLiteral("后「")
                     + GroupInfo::statusOf(samples[*fall].mine) + QStringLiteral("」");
    parts << QStringLiteral("现在「") + GroupInfo::statusOf(samples.back().mine) + QStringLiteral("」");
    return parts.join(QStringLiteral("，"));
}

}  // namespace

QString GameTimeline::build(const std::vector<PlacedStone> &setup, const std::vector<Move> &moves,
                            const std::map<int, OwnershipMap> &ownershipAfter, int size)
{
    // std::map iterates in ascending key order, which gives `used` the order the other functions
    // need. Keys outside the record are dropped because no move could be named for them.
    std::vector<int> used;
    for (const auto &[k, map] : ownershipAfter)
        if (k >= 1 && k <= int(moves.size()))
            used.push_back(k);
    if (used.size() <= 3)
        return {};
    const std::vector<ZoneLine> zones = zoneTurns(moves, size, ownershipAfter, used);
    const std::vector<GroupLine> groups = groupTurns(setup, moves, size, ownershipAfter, used);
    if (zones.empty() && groups.empty())
        return {};
    QString text = QStringLiteral("【局势演变】（按每手之后的归属算，已分析到第 ") + QString::number(used.back())
                   + QStringLiteral(" 手）\n");
    for (std::size_t i = 0; i < zones.size() && i < 2; ++i)
        text += QStringLiteral("  ") + zones[i].text + QLatin1Char('\n');
    for (std::size_t i = 0; i < groups.size() && i < 3; ++i)
        text += QStringLiteral("  ") + groups[i].text + QLatin1Char('\n');
    return text;
}

std::vector<GameTimeline::ZoneLine> GameTimeline::zoneTurns(const std::vector<Move> &moves, int size,
                                                            const std::map<int, OwnershipMap> &ownershipAfter,
                                                            const std::vector<int> &used)
{
    // sums[i] belongs to used[i]; computing them once spares a pass over the board for each zone.
    std::vector<std::array<double, 9>> sums;
    sums.reserve(used.size());
    for (int k : used)
        sums.push_back(zoneSums(ownershipAfter.at(k), size));
    std::vector<ZoneLine> lines;
    for (int zone = 0; zone < 9; ++zone) {
        std::size_t best = 0;
        double bestD = 0;
        for (std::size_t i = 1; i < used.size(); ++i) {
            const double d = sums[i][std::size_t(zone)] - sums[i - 1][std::size_t(zone)];
            // Swings below 5 points are ignored.
            if (d == 0 || std::fabs(d) < 5)
                continue;
            // The strict comparison keeps the earliest of equal swings. As i starts at 1, best ==
            // 0 can stand for "no swing found".
            if (std::fabs(d) > std::fabs(bestD)) {
                bestD = d;
                best = i;
            }
        }
        if (best == 0)
            continue;
        // With -3 before and 6 after, the swing is 9 for Black, told as White about 3 becoming
        // Black about 6.
        const double before = sums[best - 1][std::size_t(zone)];
        const double after = sums[best][std::size_t(zone)];
        lines.push_back({std::fabs(bestD), BoardBrief::zoneName(zone) + QStringLiteral("：")
                                               + movesBetween(used[best - 1], used[best], moves, size)
                                               + (bestD > 0 ? QStringLiteral("黑") : QStringLiteral("白"))
                                               + QStringLiteral("多了约 ") + CoachText::rounded(std::fabs(bestD))
                                               + QStringLiteral(" 目（之前") + sumColor(before) + QStringLiteral("约 ")
                                               + CoachText::rounded(std::fabs(before)) + QStringLiteral(" 目 → 之后")
                                               + sumColor(after) + QStringLiteral("约 ")
                                               + CoachText::rounded(std::fabs(after)) + QStringLiteral(" 目）")});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const ZoneLine &a, const ZoneLine &b) { return a.mag > b.mag; });
    return lines;
}

std::vector<GameTimeline::GroupLine> GameTimeline::groupTurns(const std::vector<PlacedStone> &setup,
                                                              const std::vector<Move> &moves, int size,
                                                              const std::map<int, OwnershipMap> &ownershipAfter,
                                                              const std::vector<int> &used)
{
    std::vector<GroupLine> lines;
    // Guards used.back() below, which is undefined on an empty vector.
    if (used.empty())
        return lines;
    // The board holds the position after the whole record, so groups captured on the way get no
    // line of their own. Stones played after the last analysed move are on it too, but
    // groupSamples skips them.
    GoBoard board(size);
    const std::vector<int> placedAt = placeRecord(board, setup, moves, size);
    for (const GroupInfo &group : BoardBrief::collectGroups(board, size, ownershipAfter.at(used.back()))) {
        const std::vector<Sample> samples = groupSamples(group, used, ownershipAfter, placedAt, size);
        if (samples.size() < 2)
            continue;
        const Turning turning = turningOf(samples);
        if (!turning.turn && !turning.fall)
            continue;
        // The present rank outweighs the drop: with means in -1..1 a drop is at most 2 and adds at
        // most 20. Rank 3 with a drop of 0.8 gives 308, rank 2 with 1.5 gives 215, and a group
        // that has recovered sinks down the list.
        const int severity =
            int(roundHalfAway(100.0 * GroupInfo::rankOf(samples.back().mine) + 10.0 * turning.largestDrop));
        lines.push_back({severity, group.label() + QLatin1Char(' ') + QString::number(group.stones)
                                       + QStringLiteral(" 子：") + groupStory(samples, turning, moves, size)});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const GroupLine &a, const GroupLine &b) { return a.severity > b.severity; });
    return lines;
}
