#pragma once
// The review's win-rate chart: Black's win rate after every move of the game as a curve (100 %
// at the top), the review position as a vertical line and the focus side's blunders as dots.
// The geometry is pure functions; the painter draws with it; the widget keeps the chart's 3.2 : 1
// shape and turns a click or a drag into a review position.

#include "core/go_board.h"
#include "engine/engine_types.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace winrate_chart {

inline constexpr double kAspect = 3.2;  // width : height
inline constexpr double kCornerRadius = 8;
inline constexpr double kDotRadius = 3.5;

// Where the curve runs: the chart inset by a dot and a pixel, so that a dot on the first or last
// move, or at 0 % or 100 %, shows whole inside the frame.
QRectF plotArea(QSizeF size);
// The x of entry i of n in the plot area (entry 0 at its left edge, entry n - 1 at its right).
double xAt(int i, int n, const QRectF &plot);
// The curve's point of entry i: Black's win rate, clamped to 0..1, from the plot's bottom (0) to
// its top (1).
QPointF curvePoint(const std::vector<MoveAnalysis> &analyses, int i, const QRectF &plot);
std::vector<QPointF> curve(const std::vector<MoveAnalysis> &analyses, const QRectF &plot);
// The cursor line's x: the review position clamped to the entries.
double cursorX(int cursor, int n, const QRectF &plot);
// The top and bottom of a vertical line at x, `halfWidth` to each side, inside the chart's
// rounded frame.
std::pair<double, double> lineSpan(double x, double halfWidth, QSizeF size);
// The curve points of the focus side's blunders.
std::vector<QPointF> blunderDots(const std::vector<MoveAnalysis> &analyses, std::optional<Stone> focus,
                                 const QRectF &plot);
// The review position under horizontal position x: the nearest entry, clamped to 0..n - 1.
int hitIndex(double x, const QRectF &plot, int n);

}  // namespace winrate_chart

// What the chart shows; it needs repainting when any of it differs from what was painted.
struct WinrateChartPainter {
    std::vector<MoveAnalysis> analyses;
    int cursor = 0;
    std::optional<Stone> focus;

    // Paints on a chart of the given size at the painter's origin (n < 2: the background only).
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const WinrateChartPainter &previous) const;
};

class WinrateChart : public QWidget {
    Q_OBJECT
public:
    explicit WinrateChart(QWidget *parent = nullptr);

    // Repaints only when the new chart differs from the one shown.
    void setPainter(WinrateChartPainter painter);
    const WinrateChartPainter &painter() const { return painter_; }
    // Called with the review position under a click or a drag.
    std::function<void(int)> onSeek;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void seekAt(double x);

    WinrateChartPainter painter_;
    int lastSeek_ = -1;
};
