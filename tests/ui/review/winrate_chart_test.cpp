// The win-rate chart: its geometry and hit testing by table, pixels of a painted chart, and the
// widget turning clicks and drags into review positions.
#include "ui/review/winrate_chart.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

MoveAnalysis at(int number, std::optional<Stone> color, double winrate, double winrateLoss = 0, double scoreLoss = 0,
                std::optional<Point> point = Point{3, 3})
{
    return MoveAnalysis{.moveNumber = number,
                        .color = color,
                        .point = number == 0 ? std::nullopt : point,
                        .blackWinrate = winrate,
                        .blackLead = 0,
                        .winrateLoss = winrateLoss,
                        .scoreLoss = scoreLoss};
}

// Five positions on a 400 x 100 chart: x steps of 100.
std::vector<MoveAnalysis> fiveEntries()
{
    return {at(0, std::nullopt, 0.5), at(1, Stone::black, 0.75), at(2, Stone::white, 1.4),
            at(3, Stone::black, 0.2, 0.8, 30), at(4, Stone::white, -0.1)};
}

QImage render(const WinrateChartPainter &painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, size);
    return image;
}

bool reddish(QColor c)
{
    return c.red() > 150 && c.green() < 120 && c.blue() < 90;
}
bool greenish(QColor c)
{
    return c.green() > c.red() + 20 && c.green() > c.blue();
}

}  // namespace

// The pure geometry over a plot area of 400 x 100 at the origin.
const QRectF kPlot(0, 0, 400, 100);

TEST(WinrateChartGeometry, CurvePointsClampTheWinrate)
{
    const auto points = winrate_chart::curve(fiveEntries(), kPlot);
    const std::vector<QPointF> expected{{0, 50}, {100, 25}, {200, 0}, {300, 80}, {400, 100}};
    EXPECT_EQ(points, expected);
    // Moved with the plot area.
    EXPECT_EQ(winrate_chart::curvePoint(fiveEntries(), 1, kPlot.translated(4.5, 4.5)), QPointF(104.5, 29.5));
}

TEST(WinrateChartGeometry, ThePlotAreaKeepsADotClearOfTheFrame)
{
    const QRectF plot = winrate_chart::plotArea(QSizeF(400, 125));
    const double inset = winrate_chart::kDotRadius + 1;
    EXPECT_EQ(plot, QRectF(inset, inset, 400 - 2 * inset, 125 - 2 * inset));
    // A vertical line keeps inside the rounded corners: whole away from the sides, shortened near them.
    struct Row {
        double x, top;
    } rows[] = {{200, 0}, {8.8, 0}, {4.5, 8 - std::sqrt(64 - 4.3 * 4.3)}, {400 - 4.5, 8 - std::sqrt(64 - 4.3 * 4.3)}};
    for (const auto &r : rows) {
        const auto [top, bottom] = winrate_chart::lineSpan(r.x, 0.8, QSizeF(400, 125));
        EXPECT_NEAR(top, r.top, 1e-9) << r.x;
        EXPECT_NEAR(bottom, 125 - r.top, 1e-9) << r.x;
    }
}

TEST(WinrateChartGeometry, CursorAndHitTesting)
{
    struct CursorRow {
        int cursor, n;
        double expected;
    } cursors[] = {{0, 5, 0}, {2, 5, 200}, {4, 5, 400}, {9, 5, 400}, {-3, 5, 0}, {150, 301, 200}};
    for (const auto &r : cursors)
        EXPECT_DOUBLE_EQ(winrate_chart::cursorX(r.cursor, r.n, kPlot), r.expected) << r.cursor << " of " << r.n;

    struct HitRow {
        double x, w;
        int n, expected;
    } hits[] = {
        {0, 400, 5, 0},   {49.9, 400, 5, 0},    {50, 400, 5, 1},   // halves go up
        {260, 400, 5, 3}, {400, 400, 5, 4},     {-30, 400, 5, 0},  // left of the chart
        {900, 400, 5, 4}, {200, 400, 301, 150}, {1.4, 600, 301, 1}, {100, 400, 1, 0}, {100, 0, 5, 0},  // nothing to hit
    };
    for (const auto &r : hits)
        EXPECT_EQ(winrate_chart::hitIndex(r.x, QRectF(0, 0, r.w, 100), r.n), r.expected)
            << r.x << " on " << r.w << " with " << r.n;
    // In a plot area inset from the chart's edge, positions count from its left side.
    EXPECT_EQ(winrate_chart::hitIndex(54.5, kPlot.translated(4.5, 0), 5), 1);
}

TEST(WinrateChartGeometry, DotsOnlyForTheFocusSidesBlunders)
{
    std::vector<MoveAnalysis> analyses{
        at(0, std::nullopt, 0.5),
        at(1, Stone::black, 0.4, 0.10, 4.0),                // blunder at the bounds
        at(2, Stone::white, 0.6, 0.20, 8.0),                // white's blunder
        at(3, Stone::black, 0.5, 0.08, 3.0),                // a mistake: no dot
        at(4, Stone::white, 0.7, 0.30, 9.0, std::nullopt),  // a pass: no dot
    };
    EXPECT_EQ(winrate_chart::blunderDots(analyses, Stone::black, kPlot), (std::vector<QPointF>{{100, 60}}));
    EXPECT_EQ(winrate_chart::blunderDots(analyses, Stone::white, kPlot), (std::vector<QPointF>{{200, 40}}));
    EXPECT_EQ(winrate_chart::blunderDots(analyses, std::nullopt, kPlot), (std::vector<QPointF>{{100, 60}, {200, 40}}));
}

TEST(WinrateChartPainting, CurveCursorDotAndHalves)
{
    const QSize size(400, 125);
    WinrateChartPainter painter{.analyses = fiveEntries(), .cursor = 1, .focus = Stone::black};
    const QImage image = render(painter, size);
    // Black's half is darker than White's half, both a light tint over white.
    const QColor top = image.pixelColor(50, 10);
    const QColor bottom = image.pixelColor(50, 115);
    EXPECT_LT(top.lightness(), bottom.lightness());
    EXPECT_GT(top.lightness(), 200);
    // The plot area is inset by 4.5: entries at x = 4.5 + 97.75 i, win rates from y = 4.5 (100 %)
    // to 120.5 (0 %). The cursor at entry 1 runs the whole height.
    for (int y : {5, 60, 120})
        EXPECT_TRUE(greenish(image.pixelColor(102, y))) << y;
    // The curve passes mid-segment between entries 0 and 1: (53.4, 48).
    EXPECT_TRUE(greenish(image.pixelColor(53, 48)));
    // Black's blunder at entry 3: a red-orange dot at (297.75, 97.3).
    EXPECT_TRUE(reddish(image.pixelColor(297, 97)));
    // Corners are clipped round: the very corner stays white.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    // White as the focus: no dot there any more.
    painter.focus = Stone::white;
    EXPECT_FALSE(reddish(render(painter, size).pixelColor(297, 97)));
}

// A blunder on the last move at 100 %, the review at that move: the dot shows whole and the
// cursor line stays inside the rounded corner.
TEST(WinrateChartPainting, TheLastMovesDotAndCursorStayInsideTheFrame)
{
    const QSize size(400, 125);
    std::vector<MoveAnalysis> analyses = fiveEntries();
    analyses.back() = at(4, Stone::black, 1.0, 0.5, 20);
    const QImage image = render(WinrateChartPainter{.analyses = analyses, .cursor = 4, .focus = Stone::black}, size);
    int dot = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 380; x < 400; ++x)
            dot += reddish(image.pixelColor(x, y)) ? 1 : 0;
    // A disc of radius 3.5 covers about 38 pixels; cut in half or more at the frame it had 20 at most.
    EXPECT_GE(dot, 30);
    // Outside the rounded corner nothing is drawn.
    for (const QPoint corner : {QPoint(399, 0), QPoint(398, 0), QPoint(399, 1), QPoint(399, 124), QPoint(398, 124)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
}

TEST(WinrateChartPainting, RepaintsOnlyForAChange)
{
    const WinrateChartPainter base{.analyses = fiveEntries(), .cursor = 2, .focus = Stone::black};
    EXPECT_FALSE(base.shouldRepaint(base));
    WinrateChartPainter moved = base;
    moved.cursor = 3;
    EXPECT_TRUE(moved.shouldRepaint(base));
    WinrateChartPainter refocused = base;
    refocused.focus.reset();
    EXPECT_TRUE(refocused.shouldRepaint(base));
    WinrateChartPainter reanalysed = base;
    reanalysed.analyses[2].blackWinrate = 0.3;
    EXPECT_TRUE(reanalysed.shouldRepaint(base));
    reanalysed.analyses.pop_back();
    EXPECT_TRUE(reanalysed.shouldRepaint(base));
}

TEST(WinrateChartWidget, ClickAndDragSeek)
{
    WinrateChart chart;
    chart.resize(400, 125);
    std::vector<int> seeks;
    chart.onSeek = [&](int i) { seeks.push_back(i); };
    chart.setPainter({.analyses = fiveEntries(), .cursor = 0, .focus = std::nullopt});
    chart.show();
    EXPECT_EQ(chart.heightForWidth(320), 100);

    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(290, 60));
    EXPECT_EQ(seeks, (std::vector<int>{3}));

    // A drag from the left edge to the right: each position it crosses once.
    seeks.clear();
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(2, 60));
    for (int x = 10; x <= 400; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 60), chart.mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    }
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(399, 60));
    EXPECT_EQ(seeks, (std::vector<int>{0, 1, 2, 3, 4}));

    // Fewer than two entries: nothing to seek.
    seeks.clear();
    chart.setPainter({.analyses = {at(0, std::nullopt, 0.5)}, .cursor = 0, .focus = std::nullopt});
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_TRUE(seeks.empty());
}
