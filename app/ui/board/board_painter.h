#pragma once
// Draws the Go board into any QPainter: wood, grid, star points, coordinates, the ownership map,
// stones and the marks of the game's states. It also owns the board's geometry, so that taps are
// hit-tested with exactly the numbers that drew the board. A pure function of its inputs.

#include "controller/game_types.h"
#include "core/go_board.h"

#include "ui/kit/theme.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

class BoardPainter {
public:
    struct Geometry {
        double cell = 0;    // distance between adjacent lines
        double margin = 0;  // from the board's edge to the outer lines
        QPointF origin;     // top-left corner of the board square in the canvas
        double side = 0;    // the board square's side

        // Centre of intersection (x, y) relative to the board square.
        QPointF at(int x, int y) const { return {margin + x * cell, margin + y * cell}; }
    };

    struct Suggestion {
        int order = 0;  // 0 is the engine's best
        Point point;
    };
    // The controller's records, drawn as they are.
    using Pinned = PinnedSuggestion;
    using VariationStone = NumberedStone;
    using NumberMark = MoveNumberMark;
    using Label = LabelMark;

    template <typename T>
    using List = std::shared_ptr<const std::vector<T>>;

    // Absent lists are layers that are not drawn. The board must outlive the painter.
    struct Input {
        const GoBoard *board = nullptr;
        std::optional<Point> lastMove;
        std::optional<Point> pendingPoint;
        Stone pendingColor = Stone::black;
        List<double> ownership;  // n*n values, row-major, Black positive
        List<Suggestion> suggestions;
        List<Pinned> pinned;
        List<VariationStone> variation;
        List<NumberMark> moveNumbers;
        List<Label> labels;
        std::optional<Point> replacedPoint;  // the game move a shown variation replaces
    };

    explicit BoardPainter(Input input);

    const Input &input() const { return in_; }

    static Geometry geometry(QSizeF canvas, int n);
    static std::optional<Point> pointAt(QPointF position, QSizeF canvas, int n);
    // True when a board of n lines does not fill its square box.
    static bool shrinks(int n);
    static std::vector<Point> starPoints(int n);
    // The first n letters of "ABCDEFGHJKLMNOPQRST".
    static QString columnLabels(int n);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const BoardPainter &previous) const;

    static void drawStone(QPainter &painter, QPointF centre, Stone color, double radius);
    static void drawText(QPainter &painter, const QString &text, QPointF centre, double fontSize,
                         QColor color = theme::color(theme::Role::boardInk), int weight = 500);

private:
    Input in_;
    // The board's stones when the painter was made: the board is changed in place (set-up, study),
    // so its address alone says nothing about what is drawn.
    std::vector<Stone> cells_;
};
