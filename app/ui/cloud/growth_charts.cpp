#include "ui/cloud/growth_charts.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace growth_charts {

QList<TrendPoint> rollingWinRate(const QList<GrowthDay> &series)
{
    QList<std::pair<QDateTime, bool>> games;
    for (const GrowthDay &day : series)
        for (int g = 0; g < day.games; ++g)
            games.append({day.date, g < day.wins});
    QList<TrendPoint> points;
    for (int j = 0; j < games.size(); ++j) {
        const int first = std::max(0, j - 9);
        int won = 0;
        for (int k = first; k <= j; ++k)
            won += games[k].second ? 1 : 0;
        points.append({games[j].first, double(won) / double(j - first + 1)});
    }
    return points;
}

QList<TrendPoint> blunderPoints(const QList<GrowthDay> &series)
{
    QList<TrendPoint> points;
    for (const GrowthDay &day : series)
        if (day.avgBlunders)
            points.append({day.date, *day.avgBlunders});
    return points;
}

double topValue(const QList<TrendPoint> &points, std::optional<double> maxY)
{
    double top = 0;
    if (maxY) {
        top = *maxY;
    } else {
        for (const TrendPoint &point : points)
            top = std::max(top, point.value);
        top *= 1.2;
    }
    return top > 0 ? top : 1.0;
}

QPointF trendPosition(int i, int n, double value, double top, QSizeF size)
{
    const double x = n <= 1 ? 14 + (size.width() - 28) / 2 : 14 + i * (size.width() - 28) / (n - 1);
    const double c = std::clamp(value / top, 0.0, 1.0);
    return {x, 12 + (1 - c) * (size.height() - 24)};
}

QList<WeekBucket> weeklyGames(const QList<GrowthDay> &series)
{
    // Calendar arithmetic on the local date: a week start found by subtracting 24-hour steps
    // would slip a day across a daylight-saving change.
    QMap<QDate, int> weeks;
    for (const GrowthDay &day : series) {
        const QDate date = day.date.toLocalTime().date();
        weeks[date.addDays(1 - date.dayOfWeek())] += day.games;
    }
    QList<WeekBucket> buckets;
    for (auto it = weeks.begin(); it != weeks.end(); ++it)
        buckets.append({it.key(), it.value()});
    return buckets;
}

int barScale(const QList<WeekBucket> &weeks)
{
    int largest = 0;
    for (const WeekBucket &week : weeks)
        largest = std::max(largest, week.games);
    return std::clamp(largest, 1, 1073741824);
}

QRectF barRect(int i, int k, int games, int scale, QSizeF size)
{
    const double slot = (size.width() - 28) / k;
    const double width = std::clamp(slot / 2, 4.0, 28.0);
    const double height = double(games) * (size.height() - 24) / scale;
    const double bottom = size.height() - 12;
    return {14 + i * slot + (slot - width) / 2, bottom - height, width, height};
}

}  // namespace growth_charts

namespace {

QFont chartFont(int pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

void paintChartBackground(QPainter &painter, QSizeF size)
{
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
    painter.setClipPath(clip);
    QColor fill(0xF1, 0xF0, 0xEC);
    fill.setAlphaF(0.7);
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
}

TrendChart::TrendChart(QList<TrendPoint> points, std::optional<double> maxY, QColor color,
                       std::function<QString(double)> label, QWidget *parent)
    : QWidget(parent), points_(std::move(points)), maxY_(maxY), color_(color), label_(std::move(label))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    paintChartBackground(p, size);
    if (points_.isEmpty()) {
        p.setPen(theme::color(theme::Role::disabledText));
        p.setFont(chartFont(12, QFont::Normal));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("暂无数据"));
        return;
    }
    const double top = growth_charts::topValue(points_, maxY_);
    const int n = int(points_.size());
    QPainterPath path;
    QList<QPointF> at;
    for (int i = 0; i < n; ++i) {
        at.append(growth_charts::trendPosition(i, n, points_[i].value, top, size));
        if (i == 0)
            path.moveTo(at[i]);
        else
            path.lineTo(at[i]);
    }
    p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    for (const QPointF &point : at)
        p.drawEllipse(point, 3, 3);
    p.setPen(color_);
    p.setFont(chartFont(10, QFont::DemiBold));
    const QFontMetricsF metrics(p.font());
    // A value over its dot, clear of the dot and the line; under it when there is no room above.
    auto label = [&](QPointF point, double value) {
        const QString text = label_(value);
        const double width = metrics.horizontalAdvance(text);
        const double x = std::clamp(point.x() - width / 2, 4.0, std::max(4.0, size.width() - 4 - width));
        const double above = point.y() - 7 - metrics.descent();
        const double baseline = above - metrics.ascent() >= 2 ? above : point.y() + 7 + metrics.ascent();
        p.drawText(QPointF(x, baseline), text);
    };
    label(at.first(), points_.first().value);
    if (n >= 2)
        label(at.last(), points_.last().value);
}

WeeklyBarChart::WeeklyBarChart(QList<GrowthDay> series, QWidget *parent)
    : QWidget(parent), weeks_(growth_charts::weeklyGames(series))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void WeeklyBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    paintChartBackground(p, size);
    if (weeks_.isEmpty())
        return;
    const int scale = growth_charts::barScale(weeks_);
    QColor bar = theme::color(theme::Role::accent);
    bar.setAlphaF(0.8);
    p.setFont(chartFont(10, QFont::DemiBold));
    const QFontMetricsF metrics(p.font());
    for (int i = 0; i < weeks_.size(); ++i) {
        const QRectF rect = growth_charts::barRect(i, int(weeks_.size()), weeks_[i].games, scale, size);
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        p.drawRoundedRect(rect, std::min(3.0, rect.height() / 2), 3);
        const QString text = QString::number(weeks_[i].games);
        p.setPen(theme::color(theme::Role::mutedText));
        p.drawText(QPointF(rect.center().x() - metrics.horizontalAdvance(text) / 2, rect.top() - 13 + metrics.ascent()), text);
    }
}
