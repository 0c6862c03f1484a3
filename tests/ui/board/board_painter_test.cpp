// The board painter's geometry and hit test, pixels of boards painted into images, and where the
// board view puts the button that confirms a pending move.
#include "ui/board/board_painter.h"
#include "ui/board/board_view.h"

#include <QPushButton>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Painter = BoardPainter;
constexpr QRgb kInk = 0xFF4A3B27;

template <typename T>
Painter::List<T> list(std::vector<T> items)
{
    return std::make_shared<const std::vector<T>>(std::move(items));
}

QImage render(const Painter::Input &input, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    BoardPainter(input).paint(p, size);
    return image;
}

QPointF centre(QSize size, int n, int x, int y)
{
    const auto g = Painter::geometry(size, n);
    return g.origin + g.at(x, y);
}

QColor pixel(const QImage &image, QPointF at)
{
    return image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

bool isWood(QColor c)
{
    return c.red() > 200 && c.green() > 150 && c.green() < 200 && c.blue() > 90 && c.blue() < 150;
}
bool isInk(QColor c)
{
    const QColor ink = QColor::fromRgba(kInk);
    return std::abs(c.red() - ink.red()) < 24 && std::abs(c.green() - ink.green()) < 24
           && std::abs(c.blue() - ink.blue()) < 24;
}
bool isDark(QColor c)
{
    return c.lightness() < 80;
}
bool isBright(QColor c)
{
    return c.lightness() > 215 && c.saturation() < 40;
}
bool isRed(QColor c)
{
    return c.red() > 180 && c.green() < 110 && c.blue() < 60;
}

// Count of pixels near the ink colour in a rectangle.
int inkPixels(const QImage &image, QRectF rect)
{
    int count = 0;
    for (int y = int(rect.top()); y < int(rect.bottom()); ++y)
        for (int x = int(rect.left()); x < int(rect.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 140 && c.green() < 120 && c.blue() < 90)
                ++count;
        }
    return count;
}

}  // namespace

TEST(BoardGeometry, CellsMarginsAndOrigins)
{
    struct Case {
        QSizeF canvas;
        int n;
        double cell, margin, side, ox, oy;
    };
    // The margin is 0.06 of the side on 19 lines, and the same 1.08 / 0.88 cells on every size.
    constexpr double m = 1.08 / 0.88;
    const double cell9 = 880.0 / 18 * 1.6;
    const double cell13 = 1000 / (12 + 2 * m);
    const Case cases[] = {
        {{1000, 600}, 19, 528.0 / 18, 36, 600, 200, 0},
        {{1000, 1000}, 9, cell9, m * cell9, 8 * cell9 + 2 * m * cell9, 91.11, 91.11},  // capped
        {{1000, 1000}, 13, cell13, m * cell13, 1000, 0, 0},                            // not capped
        {{500, 800}, 19, 440.0 / 18, 30, 500, 0, 150},
    };
    for (const Case &c : cases) {
        const auto g = Painter::geometry(c.canvas, c.n);
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(g.cell, c.cell, 1e-9);
        EXPECT_NEAR(g.margin, c.margin, 1e-9);
        EXPECT_NEAR(g.side, c.side, 1e-9);
        EXPECT_NEAR(g.origin.x(), c.ox, 0.01);
        EXPECT_NEAR(g.origin.y(), c.oy, 0.01);
    }
    EXPECT_TRUE(Painter::shrinks(9));
    EXPECT_FALSE(Painter::shrinks(13));
    EXPECT_FALSE(Painter::shrinks(19));
}

TEST(BoardGeometry, StarPointsAndColumnLetters)
{
    EXPECT_EQ(Painter::starPoints(19).size(), 9u);
    EXPECT_EQ(Painter::starPoints(19)[4], (Point{9, 9}));
    EXPECT_EQ(Painter::starPoints(13).front(), (Point{3, 3}));
    EXPECT_EQ(Painter::starPoints(13).back(), (Point{9, 9}));
    EXPECT_EQ(Painter::starPoints(9), (std::vector<Point>{{2, 2}, {6, 2}, {2, 6}, {6, 6}, {4, 4}}));
    EXPECT_TRUE(Painter::starPoints(7).empty());
    EXPECT_TRUE(Painter::starPoints(15).empty());
    EXPECT_EQ(Painter::columnLabels(9), "ABCDEFGHJ");
    EXPECT_EQ(Painter::columnLabels(19), "ABCDEFGHJKLMNOPQRST");
}

TEST(BoardGeometry, TapsMapToIntersections)
{
    const QSizeF canvas(1000, 600);
    const auto g = Painter::geometry(canvas, 19);
    const QPointF a1 = g.origin + g.at(0, 18);
    struct Case {
        QPointF at;
        std::optional<Point> expected;
    };
    const Case cases[] = {
        {g.origin + g.at(3, 15), Point{3, 15}},
        {g.origin + g.at(3, 15) + QPointF(0.5 * g.cell, 0), Point{4, 15}},  // exactly half a cell: rounds away
        {g.origin + g.at(3, 15) + QPointF(0.49 * g.cell, 0), Point{3, 15}},
        {g.origin + g.at(3, 15) + QPointF(0, -0.49 * g.cell), Point{3, 15}},
        {g.origin + g.at(3, 15) + QPointF(0.45 * g.cell, 0.45 * g.cell),
         std::nullopt},                                             // middle of a square's diagonal
        {a1 + QPointF(-0.6 * g.cell, 0), std::nullopt},             // column -1
        {a1 + QPointF(0, 0.6 * g.cell), std::nullopt},              // row n
        {a1 + QPointF(-0.4 * g.cell, 0.3 * g.cell), Point{0, 18}},  // in the margin, within half a cell
        {QPointF(10, 300), std::nullopt},                           // beside the board square
    };
    for (const Case &c : cases)
        EXPECT_EQ(Painter::pointAt(c.at, canvas, 19), c.expected) << c.at.x() << "," << c.at.y();
    // A 9-line board, smaller than its box.
    const QSizeF square(600, 600);
    const auto g9 = Painter::geometry(square, 9);
    EXPECT_EQ(Painter::pointAt(g9.origin + g9.at(8, 0), square, 9), (Point{8, 0}));
    EXPECT_EQ(Painter::pointAt(g9.origin + g9.at(8, 0) + QPointF(0.7 * g9.cell, 0), square, 9), std::nullopt);
}

TEST(BoardPainter, EmptyBoardsOfEachSize)
{
    for (int n : {9, 13, 19}) {
        SCOPED_TRACE(n);
        const GoBoard board(n);
        const QSize size(800, 640);
        const QImage image = render({.board = &board}, size);
        const auto g = Painter::geometry(size, n);
        for (const Point star : Painter::starPoints(n)) {
            const QPointF c = centre(size, n, star.x, star.y) + QPointF(0.05 * g.cell, 0.04 * g.cell);
            EXPECT_TRUE(isInk(pixel(image, c))) << star.toString();  // off the grid lines, inside the dot
        }
        // Between the lines: wood.
        EXPECT_TRUE(isWood(pixel(image, centre(size, n, 1, 1) + QPointF(0.5 * g.cell, 0.5 * g.cell))));
        // The top-left intersection is not a star point: no dot beside the lines.
        EXPECT_TRUE(isWood(pixel(image, centre(size, n, 1, 1) + QPointF(0.1 * g.cell, 0.1 * g.cell))));
        // Coordinates: a letter above column A and the row number left of the top row; none on the right.
        const QPointF top(g.origin.x() + g.margin, g.origin.y() + 0.42 * g.margin);
        EXPECT_GT(inkPixels(image,
                            QRectF(top - QPointF(0.2 * g.cell, 0.2 * g.cell), QSizeF(0.4 * g.cell, 0.4 * g.cell))),
                  3);
        const QPointF left(g.origin.x() + 0.42 * g.margin, g.origin.y() + g.margin);
        EXPECT_GT(inkPixels(image,
                            QRectF(left - QPointF(0.2 * g.cell, 0.2 * g.cell), QSizeF(0.4 * g.cell, 0.4 * g.cell))),
                  3);
        const QPointF right(g.origin.x() + g.side - 0.42 * g.margin, g.origin.y() + g.margin + 0.5 * g.cell);
        EXPECT_EQ(inkPixels(image,
                            QRectF(right - QPointF(0.2 * g.cell, 0.2 * g.cell), QSizeF(0.4 * g.cell, 0.4 * g.cell))),
                  0);
        // Only a board smaller than its box casts a shadow outside it.
        const QColor outside = image.pixelColor(int(g.origin.x() - 6), int(g.origin.y() + g.side / 2));
        EXPECT_EQ(outside.alpha() > 0, n == 9);
    }
}

// Stones on the first lines never cover the coordinates beside them, on any board size: each
// label shows at least as many ink pixels as on the empty board.
TEST(BoardPainter, CoordinatesStayClearOfFirstLineStones)
{
    for (int n : {9, 13, 19}) {
        for (const QSize size : {QSize(520, 520), QSize(900, 640)}) {
            SCOPED_TRACE(testing::Message() << n << " lines in " << size.width() << "x" << size.height());
            const GoBoard empty(n);
            GoBoard edged(n);
            for (int i = 0; i < n; ++i) {
                edged.setStone(i, 0, Stone::white);  // white: its pixels never pass for ink
                edged.setStone(0, i, Stone::white);
            }
            const QImage bare = render({.board = &empty}, size);
            const QImage covered = render({.board = &edged}, size);
            const auto g = Painter::geometry(size, n);
            const QSizeF box(0.5 * g.cell, 0.4 * g.cell);
            for (int i : {0, n / 2, n - 1}) {
                const QPointF column(g.origin.x() + g.margin + i * g.cell, g.origin.y() + 0.42 * g.margin);
                const QPointF row(g.origin.x() + 0.42 * g.margin, g.origin.y() + g.margin + i * g.cell);
                for (const QPointF label : {column, row}) {
                    const QRectF around(label - QPointF(box.width() / 2, box.height() / 2), box);
                    // (A stone's shadow may darken a pixel or two more into ink.)
                    EXPECT_GE(inkPixels(covered, around), inkPixels(bare, around)) << "line " << i;
                }
            }
        }
    }
}

TEST(BoardPainter, StonesAndTheLastMoveDot)
{
    GoBoard board(13);
    board.setStone(3, 3, Stone::black);
    board.setStone(9, 9, Stone::white);
    const QSize size(520, 520);
    const auto g = Painter::geometry(size, 13);
    const double r = 0.46 * g.cell;
    const QPointF off(0.3 * r, 0.45 * r);  // lower right of the centre: off the highlight and the dot

    auto shot = [&](std::optional<Point> last) { return render({.board = &board, .lastMove = last}, size); };
    const QImage plain = shot(std::nullopt);
    EXPECT_TRUE(isDark(pixel(plain, centre(size, 13, 3, 3) + off)));
    EXPECT_TRUE(isBright(pixel(plain, centre(size, 13, 9, 9) - QPointF(0.3 * r, 0.3 * r))));
    EXPECT_TRUE(isDark(pixel(plain, centre(size, 13, 3, 3))));  // no dot

    EXPECT_TRUE(isBright(pixel(shot(Point{3, 3}), centre(size, 13, 3, 3))));  // white dot on black
    EXPECT_TRUE(isRed(pixel(shot(Point{9, 9}), centre(size, 13, 9, 9))));     // red on white
    EXPECT_TRUE(isRed(pixel(shot(Point{5, 5}), centre(size, 13, 5, 5))));     // and on an empty point
}

TEST(BoardPainter, OwnershipSquaresUnderStones)
{
    GoBoard board(9);
    board.setStone(0, 0, Stone::white);
    std::vector<double> own(81, 0.0);
    own[0] = 0.9;     // under a stone: hidden
    own[2] = 0.25;    // exactly the threshold
    own[4] = -0.6;    // White's
    own[6] = 0.2499;  // below the threshold
    own[8] = 0;
    const QSize size(450, 450);
    const auto g = Painter::geometry(size, 9);
    const QPointF inSquare(0.1 * g.cell, 0.1 * g.cell);
    const QImage image = render({.board = &board, .ownership = list(own)}, size);
    EXPECT_TRUE(isBright(pixel(image, centre(size, 9, 0, 0) + inSquare)));  // the white stone, not a black square
    EXPECT_TRUE(isDark(pixel(image, centre(size, 9, 2, 0) + inSquare)));
    EXPECT_TRUE(isBright(pixel(image, centre(size, 9, 4, 0) + inSquare)));
    EXPECT_TRUE(isWood(pixel(image, centre(size, 9, 6, 0) + inSquare)));
    EXPECT_TRUE(isWood(pixel(image, centre(size, 9, 8, 0) + inSquare)));
    // A map of another board's size draws nothing.
    const QImage wrong = render({.board = &board, .ownership = list(std::vector<double>(361, 1.0))}, size);
    EXPECT_TRUE(isWood(pixel(wrong, centre(size, 9, 2, 0) + inSquare)));
}

TEST(BoardPainter, MarksOnTop)
{
    GoBoard board(19);
    board.setStone(3, 3, Stone::black);
    board.setStone(15, 15, Stone::white);
    const QSize size(760, 760);
    const auto g = Painter::geometry(size, 19);
    const double r = 0.46 * g.cell;
    const QPointF rim(0.75 * r, 0);  // inside a disc, clear of its number

    const QImage marks = render({.board = &board,
                                 .suggestions = list<Painter::Suggestion>({{0, {10, 10}}}),
                                 .pinned = list<Painter::Pinned>({{0, {12, 12}}, {1, {15, 15}}})},
                                size);
    const QColor suggestion = pixel(marks, centre(size, 19, 10, 10) + rim);
    EXPECT_LT(suggestion.red(), 80);
    EXPECT_GT(suggestion.green(), 90);  // green disc
    const QColor pinnedEmpty = pixel(marks, centre(size, 19, 12, 12) + rim);
    const QColor pinnedOnWhite = pixel(marks, centre(size, 19, 15, 15) + rim);
    EXPECT_GT(pinnedEmpty.red(), 200);
    EXPECT_LT(pinnedEmpty.blue(), 90);                         // strong orange
    EXPECT_GT(pinnedOnWhite.blue(), pinnedEmpty.blue() + 40);  // faded over the white stone

    // Variation stones with a ring on the last one and a cross on the replaced move.
    const QImage variation =
        render({.board = &board,
                .variation = list<Painter::VariationStone>({{Stone::white, {5, 5}, 24}, {Stone::black, {6, 5}, 25}}),
                .replacedPoint = Point{3, 3}},
               size);
    EXPECT_TRUE(isBright(pixel(variation, centre(size, 19, 5, 5) + QPointF(-0.5 * r, 0.5 * r))));
    EXPECT_TRUE(isDark(pixel(variation, centre(size, 19, 6, 5) + QPointF(0.5 * r, 0.55 * r))));
    EXPECT_TRUE(isRed(pixel(variation, centre(size, 19, 6, 5) + QPointF(1.08 * r, 0))));       // ring
    EXPECT_FALSE(isRed(pixel(variation, centre(size, 19, 5, 5) - QPointF(1.08 * r, 0))));      // only on the last
    EXPECT_TRUE(isRed(pixel(variation, centre(size, 19, 3, 3) + QPointF(0.3 * r, 0.3 * r))));  // cross

    // A pending move: a half-transparent ghost with a red ring.
    const QImage ghost = render({.board = &board, .pendingPoint = Point{9, 9}, .pendingColor = Stone::black}, size);
    const QColor body = pixel(ghost, centre(size, 19, 9, 9) + QPointF(0.3 * r, 0.45 * r));
    EXPECT_GT(body.lightness(), 60);
    EXPECT_LT(body.lightness(), 160);
    EXPECT_TRUE(isRed(pixel(ghost, centre(size, 19, 9, 9) + QPointF(0, 1.08 * r))));
}

TEST(BoardPainter, LabelsAndNumbersOnlyOnStones)
{
    GoBoard board(19);
    board.setStone(3, 3, Stone::black);
    board.setStone(4, 4, Stone::white);
    const QSize size(760, 760);
    const auto g = Painter::geometry(size, 19);
    const double r = 0.46 * g.cell;
    auto textPixels = [&](const QImage &image, int x, int y, bool onBlack) {
        int count = 0;
        const QPointF c = centre(size, 19, x, y);
        for (int dy = int(-0.5 * r); dy <= int(0.5 * r); ++dy)
            for (int dx = int(-0.5 * r); dx <= int(0.5 * r); ++dx) {
                const QColor px = image.pixelColor(int(c.x()) + dx, int(c.y()) + dy);
                count += onBlack ? px.lightness() > 200 : px.lightness() < 80;
            }
        return count;
    };
    const QImage bare = render({.board = &board}, size);
    const QImage labelled = render({.board = &board,
                                    .moveNumbers = list<Painter::NumberMark>({{{4, 4}, 7}, {{8, 8}, 9}}),
                                    .labels = list<Painter::Label>({{{3, 3}, "Q16"}, {{10, 10}, "K9"}})},
                                   size);
    EXPECT_GT(textPixels(labelled, 3, 3, true), textPixels(bare, 3, 3, true) + 5);    // white text on black
    EXPECT_GT(textPixels(labelled, 4, 4, false), textPixels(bare, 4, 4, false) + 5);  // dark text on white
    // Marks on empty points are skipped: those spots look exactly as on the bare board.
    for (const Point p : {Point{8, 8}, Point{10, 10}}) {
        const QPointF c = centre(size, 19, p.x, p.y);
        const QRect spot(int(c.x() - r), int(c.y() - r), int(2 * r), int(2 * r));
        EXPECT_EQ(labelled.copy(spot), bare.copy(spot)) << p.toString();
    }
}

TEST(BoardPainter, RepaintsOnlyWhenAnInputChanged)
{
    GoBoard board(19);
    GoBoard other(19);
    const auto own = list(std::vector<double>(361, 0.0));
    const BoardPainter base({.board = &board, .lastMove = Point{3, 3}, .ownership = own});
    EXPECT_FALSE(BoardPainter({.board = &board, .lastMove = Point{3, 3}, .ownership = own}).shouldRepaint(base));
    EXPECT_TRUE(BoardPainter({.board = &other, .lastMove = Point{3, 3}, .ownership = own}).shouldRepaint(base));
    EXPECT_TRUE(BoardPainter({.board = &board, .lastMove = Point{3, 4}, .ownership = own}).shouldRepaint(base));
    EXPECT_TRUE(BoardPainter({.board = &board, .ownership = own}).shouldRepaint(base));
    // Lists compare by identity: an equal copy still repaints.
    EXPECT_TRUE(BoardPainter({.board = &board, .lastMove = Point{3, 3}, .ownership = list(*own)}).shouldRepaint(base));
    EXPECT_TRUE(BoardPainter({.board = &board, .lastMove = Point{3, 3}, .pendingColor = Stone::white, .ownership = own})
                    .shouldRepaint(base));
    // A stone set on the same board object (set-up and study change it in place) repaints, and
    // the painter after it is the new reference.
    board.setStone(4, 4, Stone::black);
    const BoardPainter placed({.board = &board, .lastMove = Point{3, 3}, .ownership = own});
    EXPECT_TRUE(placed.shouldRepaint(base));
    EXPECT_FALSE(BoardPainter({.board = &board, .lastMove = Point{3, 3}, .ownership = own}).shouldRepaint(placed));
    board.setStone(4, 4, Stone::empty);
    EXPECT_TRUE(BoardPainter({.board = &board, .lastMove = Point{3, 3}, .ownership = own}).shouldRepaint(placed));
}

// "确认落子" sits at the bottom centre of the board's box, and moves away (to the top) when the
// pending stone it confirms lies under it: the player always sees the stone. Boards of each size
// in a large and a small box; first-line and second-line points under the button, and points
// elsewhere, where it stays at the bottom.
TEST(BoardView, TheConfirmButtonNeverCoversThePendingStone)
{
    struct Case {
        int n;
        QSize view;
        Point pending;
        bool atBottom;  // the button keeps its place at the board's foot (beside the stone or not)
    };
    const Case cases[] = {
        {19, {660, 690}, {9, 18}, true},   // K1: beside the stone
        {19, {660, 690}, {7, 18}, true},   // H1
        {19, {660, 690}, {11, 18}, true},  // M1
        {19, {300, 320}, {9, 17}, true},   // K2 on a small board, where a cell is less than the button
        {19, {660, 690}, {9, 0}, true},    // K19: nothing under the bottom place
        {19, {660, 690}, {0, 18}, true},   // A1, beside the button
        {13, {500, 520}, {6, 12}, true},
        {9, {500, 520}, {4, 8}, true},  // the foot of a board of 9 lines, not of its larger box
        {9, {300, 320}, {4, 8}, true},
        {9, {500, 520}, {4, 0}, true},
        {9, {140, 150}, {4, 8}, false},  // no room beside the stone: at the top, under the letters
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " lines, " << c.view.width() << "x" << c.view.height() << ", ("
                                        << c.pending.x << ", " << c.pending.y << ")");
        GoBoard board(c.n);
        BoardView view;
        view.resize(c.view);
        view.setConfirmVisible(true);
        view.setPainter(BoardPainter({.board = &board, .pendingPoint = c.pending}));
        const auto *button = view.findChild<QPushButton *>("confirmMoveButton");
        ASSERT_NE(button, nullptr);
        const QRectF square = view.boardSquare();
        const QRectF canvas = view.canvasRect();
        const auto g = Painter::geometry(canvas.size(), c.n);
        const QPointF stone = view.toView(g.origin + g.at(c.pending.x, c.pending.y));
        const double r = 0.5 * g.cell;
        const QRectF ghost(stone.x() - r, stone.y() - r, 2 * r, 2 * r);
        const QRectF placed(button->geometry());
        EXPECT_FALSE(placed.intersects(ghost));
        // On the board itself (its frame, or the wood of a board of few lines, where the board is
        // wider than the button), and clear of the column letters above its first line.
        const QRectF onBoard = view.framed() ? view.boxRect() : square;
        if (c.atBottom) {
            EXPECT_TRUE(onBoard.adjusted(-1, -1, 1, 1).contains(placed));
        }
        EXPECT_GE(placed.top(), square.top() + g.margin - 1);
        EXPECT_EQ(placed.center().y() > square.center().y(), c.atBottom);
    }
}
