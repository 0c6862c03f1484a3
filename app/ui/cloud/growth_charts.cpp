/*
 * Turns the growth report's daily figures into points and weekly sums, and those into positions on
 * a chart, which two widgets then paint. For the line chart, topValue() sets the scale,
 * trendPosition() places each point and labelRect() needs all those positions to find room for a
 * label. For the bars, weeklyGames() runs once in the constructor, and each paint takes barScale()
 * and then barRect() per week. The plots keep 14 pixels free at the sides and 12 above and below,
 * and both widgets paint the shared background first because it also sets the clip.
 */
#include "ui/cloud/growth_charts.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLineF>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace growth_charts {

// Days hold only totals, so the order of games within a day is assumed. A first day with 3 games
// and 2 wins unfolds to win, win, loss and gives the points 1, 1 and 0.67, all with that day's
// date.
QList<TrendPoint> rollingWinRate(const QList<GrowthDay> &series)
{
    QList<std::pair<QDateTime, bool>> games;
    for (const GrowthDay &day : series)
        for (int g = 0; g < day.games; ++g)
            games.append({day.date, g < day.wins});
    QList<TrendPoint> points;
    for (int j = 0; j < games.size(); ++j) {
        // The window is game j and up to nine before it: j = 12 covers games 3 to 12. Early games
        // divide by the number there is, not by ten.
        const int first = std::max(0, j - 9);
        int won = 0;
        for (int k = first; k <= j; ++k)
            won += games[k].second ? 1 : 0;
        points.append({games[j].first, double(won) / double(j - first + 1)});
    }
    return points;
}

// A day without an average is skipped, not counted as 0, so the line joins its neighbours
// directly.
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
    // trendPosition() divides by this, so it must be above 0 even when every value is 0 or maxY
    // is.
    return top > 0 ? top : 1.0;
}

// On a 400 by 150 chart, three points sit at x = 14, 200 and 386, and a value of half the top at y
// = 12 + 0.5 * 126 = 75. A single point goes to the middle, which also avoids dividing by n - 1 =
// 0. Values beyond the top are held at the upper edge.
QPointF trendPosition(int i, int n, double value, double top, QSizeF size)
{
    const double x = n <= 1 ? 14 + (size.width() - 28) / 2 : 14 + i * (size.width() - 28) / (n - 1);
    const double c = std::clamp(value / top, 0.0, 1.0);
    return {x, 12 + (1 - c) * (size.height() - 24)};
}

namespace {

bool segmentTouches(QPointF a, QPointF b, const QRectF &box)
{
    // A segment lying wholly inside the box crosses no edge, so its ends are tested first.
    if (box.contains(a) || box.contains(b))
        return true;
    const QLineF segment(a, b);
    const QLineF edges[] = {{box.topLeft(), box.topRight()},
                            {box.topRight(), box.bottomRight()},
                            {box.bottomRight(), box.bottomLeft()},
                            {box.bottomLeft(), box.topLeft()}};
    for (const QLineF &edge : edges)
        if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

bool touchesTheLine(const QList<QPointF> &at, const QRectF &box)
{
    // Must match the radius with which paintEvent() draws the dots. Each dot is tested as its
    // bounding square, against the box grown by 2 pixels on each side.
    constexpr double dotRadius = 3;
    const QRectF clear = box.adjusted(-2, -2, 2, 2);
    for (const QPointF &dot : at)
        if (clear.intersects(QRectF(dot - QPointF(dotRadius, dotRadius), QSizeF(2 * dotRadius, 2 * dotRadius))))
            return true;
    for (qsizetype i = 0; i + 1 < at.size(); ++i)
        if (segmentTouches(at[i], at[i + 1], clear))
            return true;
    return false;
}

}  // namespace

QRectF labelRect(const QList<QPointF> &at, int index, QSizeF text, QSizeF chart)
{
    // Has to be at least 5, the 2 pixels of clearance plus the dot's radius of 3; below that a
    // label would touch its own dot in every place.
    constexpr double gap = 7;  // between the dot's centre and the label
    constexpr double margin = 4;
    const QPointF p = at[index];
    // Slides the label sideways to stay in the chart: a 30 pixel text over a dot at x = 14 would
    // start at -1 and is moved to 4. The inner max keeps the upper bound from falling below the
    // lower one when the text is wider than the chart, which std::clamp does not allow.
    const double centred =
        std::clamp(p.x() - text.width() / 2, margin, std::max(margin, chart.width() - margin - text.width()));
    const QRectF over(QPointF(centred, p.y() - gap - text.height()), text);
    const QRectF under(QPointF(centred, p.y() + gap), text);
    const QRectF left(QPointF(p.x() - gap - text.width(), p.y() - text.height() / 2), text);
    const QRectF right(QPointF(p.x() + gap, p.y() - text.height() / 2), text);
    const QRectF inside = QRectF(QPointF(0, 0), chart).adjusted(1, 1, -1, -1);
    const QRectF places[] = {over, under, right, left};
    for (const QRectF &place : places)
        if (inside.contains(place) && !touchesTheLine(at, place))
            return place;
    return inside.contains(over) ? over : under;
}

QList<WeekBucket> weeklyGames(const QList<GrowthDay> &series)
{
    // Calendar arithmetic on the local date: a week start found by subtracting 24-hour steps
    // would slip a day across a daylight-saving change.
    QMap<QDate, int> weeks;
    for (const GrowthDay &day : series) {
        const QDate date = day.date.toLocalTime().date();
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Thursday goes back 3 days and a
        // Sunday 6. QMap starts a new week at 0 and keeps its keys sorted, which gives the
        // oldest-first order. A week without any day in the series gets no bucket, so its bar is
        // absent and not empty.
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
    // The lower bound of 1 keeps barRect() from dividing by 0 when no week has a game.
    return std::clamp(largest, 1, 1073741824);
}

// Needs k of at least 1. With 4 weeks on a 400 by 150 chart a slot is 93 wide and the bar, capped
// at 28, starts at 14 + 32.5 = 46.5; 3 games at scale 6 make it 63 high, standing on y = 138.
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
    // Sized in pixels, like the fixed gaps and margins the labels are placed with.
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
    // The clip stays set on the painter, so whatever the caller draws afterwards is cut to the
    // rounded shape too.
    painter.setClipPath(clip);
    const QColor fill = theme::color(theme::Role::surfaceWarm, 179);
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
    // Returning here also protects the first() and last() calls at the end.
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
    // Drawn while the painter still has no brush; with one, drawPath() would fill the area the
    // line encloses.
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    for (const QPointF &point : at)
        p.drawEllipse(point, 3, 3);
    p.setPen(color_);
    p.setFont(chartFont(10, QFont::DemiBold));
    const QFontMetricsF metrics(p.font());
    auto label = [&](int index, double value) {
        const QString text = label_(value);
        const QSizeF box(metrics.horizontalAdvance(text), metrics.height());
        p.drawText(growth_charts::labelRect(at, index, box, size), Qt::AlignCenter, text);
    };
    // Labels come last, so they lie on top, and a single point gets one label, not two.
    label(0, points_.first().value);
    if (n >= 2)
        label(n - 1, points_.last().value);
}

WeeklyBarChart::WeeklyBarChart(const QList<GrowthDay> &series, QWidget *parent)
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
        // Set again for each bar, because the number drawn in the previous round left a text pen
        // that would outline this one.
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        p.drawRoundedRect(rect, std::min(3.0, rect.height() / 2), 3);
        const QString text = QString::number(weeks_[i].games);
        p.setPen(theme::color(theme::Role::mutedText));
        // drawText() at a point takes the baseline, so the ascent is added to put the top of the
        // text 13 pixels above the bar.
        p.drawText(QPointF(rect.center().x() - metrics.horizontalAdvance(text) / 2, rect.top() - 13 + metrics.ascent()),
                   text);
    }
}
