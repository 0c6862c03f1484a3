/*
 * Draws a game's win rates as a curve and turns mouse positions back into entry indices. The free
 * functions map between entries and pixels and keep no state, so painting and hit testing share
 * the same plot rectangle. A new state enters through setPainter, which schedules a repaint only
 * on a visible difference, and paintEvent then hands the drawing to the stored painter. Mouse
 * events go through seekAt to the onSeek callback; the widget does not move its own cursor, so the
 * callback's owner has to pass in a new painter for that.
 */
#include "ui/review/winrate_chart.h"

#include "coach/review_rules.h"
#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace winrate_chart {

QRectF plotArea(QSizeF size)
{
    // The inset is 3.5 + 1 = 4.5, so a 320 x 100 chart gets a plot from (4.5, 4.5) to (315.5,
    // 95.5), 311 wide and 91 high.
    const double inset = kDotRadius + 1;
    return QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
}

double xAt(int i, int n, const QRectF &plot)
{
    // With fewer than two entries n - 1 would be zero or negative, so the left edge stands in.
    // With n = 5 and a width of 311 the entries lie 77.75 apart.
    return n < 2 ? plot.left() : plot.left() + i * plot.width() / (n - 1);
}

QPointF curvePoint(const std::vector<MoveAnalysis> &analyses, int i, const QRectF &plot)
{
    const int n = int(analyses.size());
    const double rate = std::clamp(analyses[std::size_t(i)].blackWinrate, 0.0, 1.0);
    // Pixel y grows downwards, hence 1 - rate: a rate of 0.75 in a plot 91 high from top 4.5 gives
    // 4.5 + 0.25 * 91 = 27.25. The index must be valid, as it is not checked here.
    return {xAt(i, n, plot), plot.top() + (1 - rate) * plot.height()};
}

std::vector<QPointF> curve(const std::vector<MoveAnalysis> &analyses, const QRectF &plot)
{
    std::vector<QPointF> points;
    points.reserve(analyses.size());
    for (int i = 0; i < int(analyses.size()); ++i)
        points.push_back(curvePoint(analyses, i, plot));
    return points;
}

double cursorX(int cursor, int n, const QRectF &plot)
{
    // The test comes before the clamp because std::clamp needs an upper bound no lower than 0,
    // which n = 0 would break.
    return n < 2 ? plot.left() : xAt(std::clamp(cursor, 0, n - 1), n, plot);
}

std::pair<double, double> lineSpan(double x, double halfWidth, QSizeF size)
{
    // Within a corner's radius of a side the frame's rounded corners shorten the line.
    const double fromSide = std::min(x, size.width() - x) - halfWidth;
    double top = 0;
    // Circle equation of the corner. At x = 4.5 with half width 0.8 the line's outer edge is 3.7
    // from the side, so dx = 4.3 and top = 8 - sqrt(64 - 18.49), about 1.25. The bottom mirrors
    // it.
    if (fromSide < kCornerRadius) {
        const double dx = kCornerRadius - std::max(fromSide, 0.0);
        top = kCornerRadius - std::sqrt(std::max(kCornerRadius * kCornerRadius - dx * dx, 0.0));
    }
    return {top, size.height() - top};
}

std::vector<QPointF> blunderDots(const std::vector<MoveAnalysis> &analyses, std::optional<Stone> focus,
                                 const QRectF &plot)
{
    std::vector<QPointF> dots;
    for (int i = 0; i < int(analyses.size()); ++i) {
        if (review_rules::severityInReview(analyses[std::size_t(i)], focus) == review_rules::LossSeverity::blunder)
            dots.push_back(curvePoint(analyses, i, plot));
    }
    return dots;
}

int hitIndex(double x, const QRectF &plot, int n)
{
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones; a chart narrower than twice the inset has a negative plot width.
    if (n < 2 || !(plot.width() > 0))
        return 0;
    // The inverse of xAt, rounded to the nearest entry: x = 100 in a plot 311 wide from 4.5 with n
    // = 5 gives 1.23, so entry 1. Clamping happens while the value is still a double, so the
    // conversion to int stays in range for a drag far outside the chart.
    const double at = std::round((x - plot.left()) / plot.width() * (n - 1));
    return int(std::clamp(at, 0.0, double(n - 1)));
}

}  // namespace winrate_chart

namespace {

const QColor kAccent = theme::color(theme::Role::accent);
const QColor kBlunder = theme::color(theme::Role::warning);

QColor withOpacity(theme::Role role, double opacity)
{
    QColor c = theme::color(role);
    c.setAlphaF(float(opacity));
    return c;
}

bool sameEntries(const std::vector<MoveAnalysis> &a, const std::vector<MoveAnalysis> &b)
{
    // The four-iterator form of std::equal also returns false for different lengths. Only the
    // listed fields count, so any further field that affects the drawing has to be added here or
    // its changes won't trigger a repaint.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MoveAnalysis &x, const MoveAnalysis &y) {
        return x.moveNumber == y.moveNumber && x.color == y.color && x.point == y.point
               && x.blackWinrate == y.blackWinrate && x.blackLead == y.blackLead && x.winrateLoss == y.winrateLoss
               && x.scoreLoss == y.scoreLoss;
    });
}

}  // namespace

void WinrateChartPainter::paint(QPainter &p, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The rounded corners: the two halves are filled as rounded shapes and everything else is
    // clipped to the rectangle (a rounded clip path would cost more than the whole chart).
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, w, h), winrate_chart::kCornerRadius, winrate_chart::kCornerRadius);
    QPainterPath upper;
    upper.addRect(QRectF(0, 0, w, h / 2));
    QPainterPath lower;
    lower.addRect(QRectF(0, h / 2, w, h - h / 2));
    // Black's half above, White's below.
    p.fillPath(frame.intersected(upper), withOpacity(theme::Role::chartBlackSide, 0.07));
    p.fillPath(frame.intersected(lower), withOpacity(theme::Role::chartWhiteSide, 0.16));
    p.setClipRect(QRectF(0, 0, w, h));

    // Later strokes cover earlier ones: the 50 % line, the cursor, the curve, then the blunder
    // dots on top.
    const int n = int(analyses.size());
    if (n >= 2) {
        p.setPen(QPen(withOpacity(theme::Role::shadow, 0.26), 1));
        p.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));

        const QRectF plot = winrate_chart::plotArea(size);
        const double x = winrate_chart::cursorX(cursor, n, plot);
        const double cursorWidth = 1.6;
        const auto [top, bottom] = winrate_chart::lineSpan(x, cursorWidth / 2, size);
        p.setPen(QPen(withOpacity(theme::Role::accent, 0.55), cursorWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, top), QPointF(x, bottom));

        const std::vector<QPointF> points = winrate_chart::curve(analyses, plot);
        // Bevel joins: round ones would cost an arc at each of the game's moves.
        p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(points.data(), int(points.size()));

        p.setPen(Qt::NoPen);
        p.setBrush(kBlunder);
        for (const QPointF &dot : winrate_chart::blunderDots(analyses, focus, plot))
            p.drawEllipse(dot, winrate_chart::kDotRadius, winrate_chart::kDotRadius);
    }
    p.restore();
}

bool WinrateChartPainter::shouldRepaint(const WinrateChartPainter &previous) const
{
    return cursor != previous.cursor || focus != previous.focus || !sameEntries(analyses, previous.analyses);
}

WinrateChart::WinrateChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("winrateChart"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

void WinrateChart::setPainter(WinrateChartPainter painter)
{
    // Compared before the move, since the assignment overwrites the painter that is on screen.
    const bool changed = painter.shouldRepaint(painter_);
    painter_ = std::move(painter);
    if (changed)
        update();
}

int WinrateChart::heightForWidth(int width) const
{
    return int(std::lround(width / winrate_chart::kAspect));
}

QSize WinrateChart::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void WinrateChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painter_.paint(p, size());
}

void WinrateChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // hitIndex never returns -1, so a fresh press seeks even when it lands on the entry of the
    // previous gesture.
    lastSeek_ = -1;
    seekAt(event->position().x());
}

void WinrateChart::mouseMoveEvent(QMouseEvent *event)
{
    // For a move event button() is always NoButton; the held buttons are in buttons().
    if (event->buttons() & Qt::LeftButton)
        seekAt(event->position().x());
}

void WinrateChart::seekAt(double x)
{
    const int n = int(painter_.analyses.size());
    if (n < 2)
        return;
    const int index = winrate_chart::hitIndex(x, winrate_chart::plotArea(size()), n);
    // A drag seeks once per position it crosses, not once per mouse event.
    if (index == lastSeek_)
        return;
    lastSeek_ = index;
    if (onSeek)
        onSeek(index);
}
