#include "ascii_board.h"
#include "core/position_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace {

GoBoard withStones(int size, std::initializer_list<PlacedStone> stones)
{
    GoBoard board(size);
    for (const PlacedStone &s : stones)
        board.setStone(s.point.x, s.point.y, s.stone);
    return board;
}

// Stones mirrored left to right on 9 x 9 with a ko taken on the left: the right-hand copy of the
// shape holds no ko, so only the ko point breaks the mirror.
GoBoard mirroredKoShapes(bool koTaken)
{
    GoBoard board = boardFromRows({
        ".XO...OX.",
        "XO.O.OX.X",
        ".XO...OX.",
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
    });
    const MoveResult taken = board.play(2, 1, Stone::black);  // takes the white stone at (1, 1)
    EXPECT_TRUE(taken.ok);
    EXPECT_EQ(board.koPoint(), std::optional<Point>(Point{1, 1}));
    if (!koTaken)
        board.clearKoPoint();
    return board;
}

// A map that leans everywhere, differently at each point.
std::vector<double> leaningMap(int size)
{
    std::vector<double> map(std::size_t(size * size));
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::sin(double(i) * 1.7 + 0.3);
    return map;
}

}  // namespace

TEST(PositionSymmetry, FindsThePositionsOwnSymmetriesAndEvensTheMapOverThem)
{
    const struct Case {
        const char *name;
        std::function<GoBoard()> board;
        std::vector<int> symmetries;
    } cases[] = {
        {"empty 19x19", [] { return GoBoard(19); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"empty 9x9", [] { return GoBoard(9); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a stone on tengen",
         [] {
             return withStones(19, {{Stone::black, {9, 9}}});
         },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a stone on the diagonal",
         [] {
             return withStones(19, {{Stone::black, {3, 3}}});
         },
         {0, 4}},
        {"a stone on the other diagonal",
         [] {
             return withStones(19, {{Stone::black, {3, 15}}});
         },
         {0, 7}},
        {"two black stones at opposite corners of a diagonal",
         [] {
             return withStones(19, {{Stone::black, {3, 3}}, {Stone::black, {15, 15}}});
         },
         {0, 3, 4, 7}},
        {"a black and a white stone on a diagonal",
         [] {
             return withStones(19, {{Stone::black, {3, 3}}, {Stone::white, {15, 15}}});
         },
         {0, 4}},
        {"four black stones on the star points of the corners",
         [] {
             return withStones(19, {{Stone::black, {3, 3}},
                                    {Stone::black, {15, 3}},
                                    {Stone::black, {3, 15}},
                                    {Stone::black, {15, 15}}});
         },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a stone off every axis",
         [] {
             return withStones(19, {{Stone::black, {3, 2}}});
         },
         {0}},
        {"a mirrored shape without a ko", [] { return mirroredKoShapes(false); }, {0, 1}},
        {"the same shape with a ko on one side", [] { return mirroredKoShapes(true); }, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GoBoard board = c.board();
        const int n = board.size();
        EXPECT_EQ(positionSymmetries(board), c.symmetries);

        const std::vector<double> leaning = leaningMap(n);
        const std::vector<double> even = symmetricOwnership(board, leaning);
        ASSERT_EQ(even.size(), leaning.size());
        if (c.symmetries.size() == 1) {
            EXPECT_EQ(even, leaning);  // nothing to even out
            continue;
        }
        EXPECT_NE(even, leaning);
        for (const int s : c.symmetries) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const Point image = symmetricPoint({x, y}, s, n);
                    EXPECT_NEAR(even[std::size_t(x + y * n)], even[std::size_t(image.x + image.y * n)], 1e-12)
                        << "symmetry " << s << " at (" << x << "," << y << ")";
                }
            }
        }
        // What the map gives each side in total stays.
        EXPECT_NEAR(std::accumulate(even.begin(), even.end(), 0.0),
                    std::accumulate(leaning.begin(), leaning.end(), 0.0), 1e-9);
    }
}

// The empty board as an engine that searched one corner reports it: the corner it searched owned
// by Black. Evened out, the four corners share it alike.
TEST(PositionSymmetry, AMapLeaningToOneCornerOfAnEmptyBoardSharesItWithEveryCorner)
{
    const GoBoard board(19);
    std::vector<double> leaning(19 * 19, 0.0);
    leaning[16 + 2 * 19] = 0.48;  // R17
    const std::vector<double> even = symmetricOwnership(board, leaning);
    for (const Point corner : {Point{2, 2}, Point{16, 2}, Point{2, 16}, Point{16, 16}})
        EXPECT_DOUBLE_EQ(even[std::size_t(corner.x + corner.y * 19)], 0.12) << corner.toString();
    EXPECT_DOUBLE_EQ(std::accumulate(even.begin(), even.end(), 0.0), 0.48);

    // A map of another length is none of this board's.
    const std::vector<double> other(81, 0.5);
    EXPECT_EQ(symmetricOwnership(board, other), other);
}

// Each symmetry is one of the eight distinct maps of the board onto itself.
TEST(PositionSymmetry, TheEightSymmetriesAreDistinctMapsOfTheBoard)
{
    const int n = 5;
    std::vector<std::vector<int>> images;
    for (int s = 0; s < kBoardSymmetries; ++s) {
        std::vector<int> image;
        std::vector<bool> hit(n * n, false);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const Point q = symmetricPoint({x, y}, s, n);
                ASSERT_TRUE(q.x >= 0 && q.x < n && q.y >= 0 && q.y < n);
                hit[std::size_t(q.x + q.y * n)] = true;
                image.push_back(q.x + q.y * n);
            }
        }
        EXPECT_EQ(std::count(hit.begin(), hit.end(), true), n * n) << "symmetry " << s << " is no bijection";
        for (const auto &before : images)
            EXPECT_NE(before, image) << "symmetry " << s;
        images.push_back(image);
    }
    // The identity first.
    EXPECT_EQ(symmetricPoint({1, 3}, 0, n), (Point{1, 3}));
}
