// BoardPainter's geometry: where the board square lies in its canvas and which intersection a
// position hits.
#include "ui/board/board_painter.h"

#include "core/go_game.h"

#include <algorithm>
#include <cmath>

namespace {

// The margin in cells: a 19-line board's margin is 0.06 of its side. Every size keeps that
// proportion to its own cell, so the coordinates stay as clear of a first-line stone on 9 and
// 13 lines as on 19 (a margin fixed to the side would shrink under the larger stones).
constexpr double kMarginCells = 0.06 * 18 / 0.88;

}  // namespace

BoardPainter::Geometry BoardPainter::geometry(QSizeF canvas, int n)
{
    const double s = std::min(canvas.width(), canvas.height());
    Geometry g;
    g.cell = s / (std::max(n, 1) - 1 + 2 * kMarginCells);
    // At most 1.6 times a 19-line board's cell in the same box.
    if (n < 19)
        g.cell = std::min(g.cell, 1.6 * 0.88 * s / 18);
    g.margin = kMarginCells * g.cell;
    g.side = (n - 1) * g.cell + 2 * g.margin;
    g.origin = {(canvas.width() - g.side) / 2, (canvas.height() - g.side) / 2};
    return g;
}

std::optional<Point> BoardPainter::pointAt(QPointF position, QSizeF canvas, int n)
{
    const Geometry g = geometry(canvas, n);
    if (g.cell <= 0)
        return std::nullopt;
    const QPointF p = position - g.origin;
    const int column = int(std::round((p.x() - g.margin) / g.cell));  // std::round: halves away from zero
    const int row = int(std::round((p.y() - g.margin) / g.cell));
    if (column < 0 || column >= n || row < 0 || row >= n)
        return std::nullopt;
    const QPointF centre = g.at(column, row);
    if (std::hypot(p.x() - centre.x(), p.y() - centre.y()) > 0.5 * g.cell)
        return std::nullopt;
    return Point{column, row};
}

bool BoardPainter::shrinks(int n)
{
    return geometry({1000, 1000}, n).side < 999.5;
}

std::vector<Point> BoardPainter::starPoints(int n)
{
    std::vector<int> lines;
    if (n == 19)
        lines = {3, 9, 15};
    else if (n == 13)
        lines = {3, 6, 9};
    else if (n == 9)
        return {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {4, 4}};
    std::vector<Point> points;
    for (int y : lines)
        for (int x : lines)
            points.push_back({x, y});
    return points;
}

QString BoardPainter::columnLabels(int n)
{
    return QString::fromLatin1(kColumnLetters.data(), qsizetype(kColumnLetters.size())).left(std::max(n, 0));
}

BoardPainter::BoardPainter(Input input) : in_(std::move(input))
{
    if (in_.board)
        cells_.assign(in_.board->cells().begin(), in_.board->cells().end());
}

bool BoardPainter::shouldRepaint(const BoardPainter &previous) const
{
    const Input &a = in_;
    const Input &b = previous.in_;
    return !(a.board == b.board && cells_ == previous.cells_ && a.lastMove == b.lastMove
             && a.pendingPoint == b.pendingPoint && a.replacedPoint == b.replacedPoint
             && a.pendingColor == b.pendingColor && a.ownership == b.ownership && a.suggestions == b.suggestions
             && a.pinned == b.pinned && a.variation == b.variation && a.moveNumbers == b.moveNumbers
             && a.labels == b.labels);
}
