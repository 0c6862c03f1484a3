#pragma once
// The growth report's two charts: a line chart of values in list order and the weekly bar chart of
// games, with the geometry and the series arithmetic as pure functions.

#include "services/records/cloud_records.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

struct TrendPoint {
    QDateTime date;
    double value = 0;
    friend bool operator==(const TrendPoint &, const TrendPoint &) = default;
};

struct WeekBucket {
    QDate weekStart;  // the Monday
    int games = 0;
    friend bool operator==(const WeekBucket &, const WeekBucket &) = default;
};

namespace growth_charts {

// The win rate over the last (up to) ten games, one point per game: each day's games unfolded in
// series order, the day's wins first.
QList<TrendPoint> rollingWinRate(const QList<GrowthDay> &series);
// (date, average blunders) of the days that have an average.
QList<TrendPoint> blunderPoints(const QList<GrowthDay> &series);

// The top of the plot: maxY when given, else the largest value x 1.2; 1 when not above 0.
double topValue(const QList<TrendPoint> &points, std::optional<double> maxY);
// Where point i of n with that value sits on a chart of the size.
QPointF trendPosition(int i, int n, double value, double top, QSizeF size);

// Where the value label (of `text` size) of point `index` on the line through `at` goes: over its
// dot, under it, then beside it, the first place inside the chart that touches neither the line
// nor a dot; over or under the dot when every place touches something.
QRectF labelRect(const QList<QPointF> &at, int index, QSizeF text, QSizeF chart);

// The games of each calendar week (Monday to Sunday, by the days' local dates), oldest first.
QList<WeekBucket> weeklyGames(const QList<GrowthDay> &series);
// Bar i of k with that sum, on a chart of the size with the largest weekly sum `scale`.
QRectF barRect(int i, int k, int games, int scale, QSizeF size);
// The largest weekly sum clamped to 1..2^30.
int barScale(const QList<WeekBucket> &weeks);

}  // namespace growth_charts

// A line chart: a light rounded background, the path, a dot per point and the first and last
// values' labels; "暂无数据" without points.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    TrendChart(QList<TrendPoint> points, std::optional<double> maxY, QColor color, std::function<QString(double)> label,
               QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 8; }
    QSize sizeHint() const override { return {400, 150}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<TrendPoint> points_;
    std::optional<double> maxY_;
    QColor color_;
    std::function<QString(double)> label_;
};

// Games per week as bars with their sums above them.
class WeeklyBarChart : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyBarChart(const QList<GrowthDay> &series, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 8; }
    QSize sizeHint() const override { return {400, 150}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<WeekBucket> weeks_;
};

// The background every chart shares: clipped to radius 8 and filled in warm grey.
void paintChartBackground(QPainter &painter, QSizeF size);
