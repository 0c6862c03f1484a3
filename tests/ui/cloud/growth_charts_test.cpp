// The growth report's arithmetic: the rolling win rate, the chart geometry and the week buckets.

#include "ui/cloud/growth_charts.h"

#include <gtest/gtest.h>

using namespace growth_charts;

namespace {

GrowthDay day(QDate date, int games, int wins, std::optional<double> blunders = std::nullopt)
{
    return GrowthDay{date.startOfDay(), games, wins, blunders};
}

QList<double> values(const QList<TrendPoint> &points)
{
    QList<double> result;
    for (const TrendPoint &point : points)
        result.append(point.value);
    return result;
}

}  // namespace

TEST(GrowthRollingWinRate, UnfoldsDaysWinsFirstOverTheLastTenGames)
{
    const QDate d(2026, 3, 2);
    const QList<TrendPoint> points = rollingWinRate({day(d, 3, 2), day(d.addDays(1), 2, 0)});
    EXPECT_EQ(values(points), (QList<double>{1, 1, 2.0 / 3, 0.5, 0.4}));
    EXPECT_EQ(points[3].date, d.addDays(1).startOfDay());

    // 12 games, the first two won: the last value counts games 3 to 12 only.
    EXPECT_DOUBLE_EQ(rollingWinRate({day(d, 12, 2)}).last().value, 0.0);
    EXPECT_DOUBLE_EQ(rollingWinRate({day(d, 12, 3)}).last().value, 0.1);
    EXPECT_EQ(values(rollingWinRate({day(d, 2, 5)})), (QList<double>{1, 1}));  // more wins than games
    EXPECT_TRUE(rollingWinRate({day(d, 0, 0)}).isEmpty());
}

TEST(GrowthTrendChart, PlacesPointsByPositionAndScalesToTheTop)
{
    const QSizeF size(400, 150);
    EXPECT_EQ(trendPosition(0, 1, 0.5, 1, size), QPointF(200, 12 + 0.5 * 126));  // one point: centred
    EXPECT_EQ(trendPosition(0, 3, 1, 1, size), QPointF(14, 12));
    EXPECT_EQ(trendPosition(2, 3, 0, 1, size), QPointF(386, 138));
    EXPECT_EQ(trendPosition(1, 3, 2, 1, size).y(), 12);  // clamped to the top

    const QList<TrendPoint> zeros{{QDateTime(), 0}, {QDateTime(), 0}};
    EXPECT_EQ(topValue(zeros, std::nullopt), 1.0);  // all zero: the line lies on the bottom edge
    EXPECT_DOUBLE_EQ(topValue({{QDateTime(), 2.5}}, std::nullopt), 3.0);
    EXPECT_EQ(topValue({{QDateTime(), 2.5}}, 1.0), 1.0);
    EXPECT_TRUE(blunderPoints({day(QDate(2026, 3, 2), 1, 0), day(QDate(2026, 3, 3), 1, 0, 0.5)}).size() == 1);
}

TEST(GrowthWeeks, GroupCalendarWeeksFromMonday)
{
    const QDate monday(2026, 3, 2);
    const QList<WeekBucket> weeks = weeklyGames({day(monday.addDays(6), 2, 0),                     // Sunday
                                                 day(monday, 1, 0), day(monday.addDays(7), 4, 0),  // the next Monday
                                                 day(monday.addDays(14), 0, 0)});
    EXPECT_EQ(weeks, (QList<WeekBucket>{{monday, 3}, {monday.addDays(7), 4}, {monday.addDays(14), 0}}));
    // Across the spring change of clocks the week still starts on the calendar's Monday.
    EXPECT_EQ(weeklyGames({GrowthDay{QDateTime(QDate(2026, 3, 29), QTime(0, 30)), 1, 0, {}}}).first().weekStart,
              QDate(2026, 3, 23));
    EXPECT_EQ(barScale({{monday, 0}}), 1);
}

TEST(GrowthWeeks, BarWidthIsHalfTheSlotWithinFourAndTwentyEight)
{
    const QSizeF size(400, 150);
    const QRectF thirteen = barRect(0, 13, 5, 10, size);
    EXPECT_NEAR(thirteen.width(), 372.0 / 13 / 2, 1e-9);
    EXPECT_EQ(barRect(0, 2, 1, 1, size).width(), 28);
    EXPECT_EQ(barRect(0, 100, 1, 1, size).width(), 4);
    const QRectF full = barRect(1, 2, 10, 10, size);
    EXPECT_EQ(full.bottom(), 138);
    EXPECT_EQ(full.height(), 126);
    EXPECT_EQ(full.left(), 14 + 186 + (186 - 28) / 2.0);
    EXPECT_EQ(barRect(0, 2, 0, 10, size).height(), 0);
}

TEST(GrowthTrendChart, ValueLabelsStayClearOfTheLineAndInsideTheChart)
{
    const QSizeF chart(400, 150);
    const QSizeF text(30, 14);
    struct Case {
        const char *what;
        QList<QPointF> line;
        int index;
        QRectF expected;
    };
    const Case cases[] = {
        // The line climbs into the last dot: the label sits over it.
        {"rising end", {{300, 120}, {350, 100}, {390, 80}}, 2, QRectF(366, 59, 30, 14)},
        // The line falls into the last dot from above: over it the line would cross the label.
        {"falling end", {{330, 40}, {360, 40}, {390, 75}}, 2, QRectF(366, 82, 30, 14)},
        // A first dot at the foot of a steep climb, no room under it: beside it, away from the line.
        {"foot of a climb", {{10, 140}, {14, 30}, {60, 30}}, 0, QRectF(17, 133, 30, 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labelRect(c.line, c.index, text, chart), c.expected);
    }
}
