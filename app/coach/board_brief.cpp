/*
 * Turns a position and an ownership estimate into short Chinese texts for the coach. collectGroups
 * scans the board and measures the groups; build ranks them by urgency and lists the pressing
 * ones, while zoneOverview sums ownership over a 3 x 3 grid. Map values are Black positive, so
 * they are negated for a white group before a status is chosen. The status words also serve as
 * keys: urgencyOf compares them as strings, so rewording one in statusOf means changing it there
 * too.
 */
#include "coach/board_brief.h"

#include "core/go_game.h"
#include "core/number_text.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Lowest mean of each status level, seen from the group's own colour.
constexpr std::array<double, 4> levelFloors{0.6, 0.3, -0.3, -0.6};

// The first matching test wins, so the order is the ranking: an unsettled group with 2 liberties
// scores 3 for its liberties, not 2 for its status.
int urgencyOf(const GroupInfo &group)
{
    const QString status = group.status();
    if (status == QStringLiteral("基本已死"))
        return 5;
    if (status == QStringLiteral("危险，引擎判归对方"))
        return 4;
    if (group.liberties <= 2)
        return 3;
    if (status == QStringLiteral("未定，正在争"))
        return 2;
    // With no troubling status, 5 liberties score 0 and 3 or 4 score 1. build lists neither, but
    // the score still orders them.
    if (group.liberties > 4)
        return 0;
    return 1;
}

QString anchorOf(const std::vector<Point> &points, int size)
{
    // On 19 lines the centre is 9; on an even size it falls between two lines, hence the division
    // by 2.0.
    const double c = (size - 1) / 2.0;
    const Point *best = nullptr;
    // Starting below zero lets a lone stone on the centre point, at distance 0, still become the
    // anchor. The strict comparison below keeps the first stone found on a tie.
    double farthest = -1;
    for (const Point &p : points) {
        const double d = std::fabs(p.x - c) + std::fabs(p.y - c);
        if (d > farthest) {
            farthest = d;
            best = &p;
        }
    }
    return best ? BoardBrief::gtpCoord(best->x, best->y, size) : QString();
}

}  // namespace

QString CoachText::color(Stone color)
{
    return color == Stone::black ? QStringLiteral("黑") : QStringLiteral("白");
}

QString CoachText::move(const std::optional<Point> &point, int size)
{
    return point ? BoardBrief::gtpCoord(point->x, point->y, size) : QStringLiteral("停一手");
}

QString CoachText::rounded(double value)
{
    return QString::number(roundHalfAway(value));
}

QString CoachText::signedRounded(double value)
{
    // The sign comes from the value before rounding, so 2.5 gives "+3" and −2.5 gives "−3".
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("−")) + CoachText::rounded(std::fabs(value));
}

QString GroupInfo::label() const
{
    return CoachText::color(color) + QLatin1Char(' ') + anchor + QStringLiteral(" 一带");
}

QString GroupInfo::status() const
{
    if (!meanOwnership)
        return liberties <= 2 ? QStringLiteral("气紧") : QString();
    // A white group with a Black-positive mean of −0.8 is judged at 0.8, which is settled.
    return statusOf(color == Stone::black ? *meanOwnership : -*meanOwnership);
}

int GroupInfo::rankOf(double mine)
{
    int level = 0;
    // Counts the floors that lie above the mean. 0.1 is below 0.6 and 0.3 but not −0.3, giving
    // level 2; exactly 0.6 stays at level 0.
    while (level < int(levelFloors.size()) && mine < levelFloors[std::size_t(level)])
        ++level;
    return level;
}

QString GroupInfo::statusOf(double mine)
{
    // Needs one more word than levelFloors has floors, because a mean below the last floor yields
    // level 4.
    static const std::array<QString, 5> words{QStringLiteral("安定"), QStringLiteral("基本安定"),
                                              QStringLiteral("未定，正在争"), QStringLiteral("危险，引擎判归对方"),
                                              QStringLiteral("基本已死")};
    return words[std::size_t(rankOf(mine))];
}

double GroupInfo::meanMine(const GroupInfo &group, const OwnershipMap &map, int size)
{
    double sum = 0;
    int count = 0;
    for (const Point &p : group.points) {
        const std::size_t index = std::size_t(p.y * size + p.x);
        // A short map leaves later points out of both sum and count, so the mean covers known
        // points only.
        if (index >= map.size())
            continue;
        sum += map[index];
        ++count;
    }
    // This also avoids dividing by zero. Note that statusOf would read 0 as unsettled, whereas
    // collectGroups leaves its mean unset in the same case.
    if (count == 0)
        return 0;
    const double mean = sum / count;
    return group.color == Stone::black ? mean : -mean;
}

QString BoardBrief::gtpCoord(int x, int y, int size)
{
    return QString::fromStdString(coordLabel(Point{x, y}, size));
}

int BoardBrief::zoneIndex(int x, int y, int size)
{
    // The margin is the depth of the edge bands: 9 lines split 3-3-3, 13 split 5-3-5 and 19 split
    // 7-5-7. On 19 lines, x 15 and y 3 fall in bands 2 and 0, giving zone 2, the top right.
    const int margin = size < 13 ? 3 : size < 19 ? 5 : 7;
    const auto band = [&](int c) { return c < margin ? 0 : c < size - margin ? 1 : 2; };
    return band(y) * 3 + band(x);
}

QString BoardBrief::zoneName(int zone)
{
    static const std::array<QString, 9> names{QStringLiteral("左上角"), QStringLiteral("上边"),
                                              QStringLiteral("右上角"), QStringLiteral("左边"),
                                              QStringLiteral("中腹"),   QStringLiteral("右边"),
                                              QStringLiteral("左下角"), QStringLiteral("下边"),
                                              QStringLiteral("右下角")};
    return zone >= 0 && zone < 9 ? names[std::size_t(zone)] : QString();
}

int BoardBrief::lineOf(int x, int y, int size)
{
    return 1 + std::min({x, y, size - 1 - x, size - 1 - y});
}

std::vector<GroupInfo> BoardBrief::collectGroups(const GoBoard &board, int size, const OwnershipMap &map)
{
    std::vector<GroupInfo> groups;
    std::vector<bool> assigned(std::size_t(size * size), false);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Stone stone = board.stoneAt(x, y);
            if (stone == Stone::empty || assigned[std::size_t(y * size + x)])
                continue;
            auto [points, liberties] = board.groupAndLiberties(x, y);
            GroupInfo group;
            group.color = stone;
            group.stones = int(points.size());
            group.liberties = liberties;
            group.anchor = anchorOf(points, size);
            double sum = 0;
            int inside = 0;
            for (const Point &p : points) {
                const std::size_t index = std::size_t(p.y * size + p.x);
                // A point past the given size must not be marked: its index could land on the next
                // row or beyond the vector.
                if (p.x < size && p.y < size)
                    assigned[index] = true;
                if (index < map.size()) {
                    sum += map[index];
                    ++inside;
                }
            }
            if (inside > 0)
                group.meanOwnership = sum / inside;
            // Moved only now, since the anchor and the ownership loop above still read the points.
            group.points = std::move(points);
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

QString BoardBrief::build(const GoBoard &board, int size, const OwnershipMap &map)
{
    std::vector<GroupInfo> groups = collectGroups(board, size, map);
    if (groups.empty())
        return QStringLiteral("盘面还是空的。\n");
    // Holds pointers into groups, which must therefore not grow or be reordered while ranked is in
    // use.
    std::vector<std::pair<int, const GroupInfo *>> ranked;
    ranked.reserve(groups.size());
    for (const GroupInfo &g : groups)
        ranked.emplace_back(urgencyOf(g), &g);
    // Most urgent first, then larger groups first; the stable sort leaves remaining ties in board
    // scan order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second->stones > b.second->stones;
    });
    QString text;
    int listed = 0;
    for (const auto &[urgency, group] : ranked) {
        // Because of the sort, the first group at urgency 1 or less means that no later one
        // qualifies.
        if (urgency <= 1 || listed == 10)
            break;
        if (listed == 0)
            text += QStringLiteral("【需要留意的棋块】\n");
        text += QStringLiteral("  ") + CoachText::color(group->color) + QLatin1Char(' ') + group->anchor
                + QStringLiteral(" 一带 ") + QString::number(group->stones) + QStringLiteral(" 子，")
                + QString::number(group->liberties) + QStringLiteral(" 口气");
        const QString status = group->status();
        if (!status.isEmpty())
            text += QStringLiteral("，") + status;
        text += QLatin1Char('\n');
        ++listed;
    }
    const int total = int(groups.size());
    if (listed == 0)
        return QStringLiteral("【棋块状况】盘上 ") + QString::number(total)
               + QStringLiteral(" 块棋都还算安稳，没有明显告急的。\n");
    if (listed < total)
        text += QStringLiteral("  其余 ") + QString::number(total - listed)
                + QStringLiteral(" 块态势平稳，无需特别关注。\n");
    return text;
}

QString BoardBrief::zoneOverview(const OwnershipMap &map, int size)
{
    std::array<double, 9> sums{};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y * size + x);
            if (index < map.size())
                sums[std::size_t(zoneIndex(x, y, size))] += map[index];
        }
    QStringList items;
    for (int zone = 0; zone < 9; ++zone) {
        const double sum = sums[std::size_t(zone)];
        // Opposing ownership cancels within a zone: 6 for Black against 5 for White nets 1 and
        // goes unmentioned. The test precedes rounding, so 1.9 is dropped as well.
        if (std::fabs(sum) < 2)
            continue;
        items << zoneName(zone) + (sum > 0 ? QStringLiteral("黑") : QStringLiteral("白")) + QStringLiteral("约 ")
                     + CoachText::rounded(std::fabs(sum)) + QStringLiteral(" 目");
    }
    if (items.isEmpty())
        return QStringLiteral("【分区形势】各处都还没分出明显的实地。");
    return QStringLiteral("【分区形势】") + items.join(QStringLiteral("，")) + QStringLiteral("。");
}
