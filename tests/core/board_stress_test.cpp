// Random play checked against a naive board that recomputes every group from scratch.

#include "ascii_board.h"
#include "core/go_game.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// The reference model: it stores just the cells and the ko point and searches for a group each
// time one is needed. Its results are compared with GoBoard's element by element, so the order of
// points matters as much as the set.
class NaiveBoard {
public:
    explicit NaiveBoard(int size) : n(size), cells(size * size, Stone::empty) {}

    Stone at(int x, int y) const { return cells[x + y * n]; }

    // The order left, right, up, down decides the order of captured stones and of the points in a
    // group. Changing it breaks the comparison with GoBoard.
    std::vector<Point> neighbours(Point p) const
    {
        std::vector<Point> out;
        if (p.x > 0)
            out.push_back({p.x - 1, p.y});
        if (p.x < n - 1)
            out.push_back({p.x + 1, p.y});
        if (p.y > 0)
            out.push_back({p.x, p.y - 1});
        if (p.y < n - 1)
            out.push_back({p.x, p.y + 1});
        return out;
    }

    // Depth-first search with a stack: returns the chain in visiting order and its number of
    // distinct liberties. The start must hold a stone.
    std::pair<std::vector<Point>, int> group(Point start) const
    {
        const Stone c = at(start.x, start.y);
        std::vector<Point> order;
        std::set<std::pair<int, int>> seen, libs;
        std::vector<Point> stack{start};
        while (!stack.empty()) {
            Point p = stack.back();
            stack.pop_back();
            // A point can be pushed by two neighbours before it is visited; the second copy is
            // dropped here.
            if (!seen.insert({p.x, p.y}).second)
                continue;
            order.push_back(p);
            for (Point q : neighbours(p)) {
                if (at(q.x, q.y) == Stone::empty)
                    libs.insert({q.x, q.y});
                if (at(q.x, q.y) == c && !seen.count({q.x, q.y}))
                    stack.push_back(q);
            }
        }
        return {order, int(libs.size())};
    }

    // The order of the refusals is part of the contract, because messages are compared: an empty
    // colour on an occupied point reports the occupied point.
    MoveResult play(int x, int y, Stone color)
    {
        if (x < 0 || x >= n || y < 0 || y >= n)
            return {false, "越界", {}};
        if (at(x, y) != Stone::empty)
            return {false, "该点已有子", {}};
        if (color == Stone::empty)
            return {false, "落子颜色不能为空", {}};
        if (ko == Point{x, y})
            return {false, "打劫禁着点", {}};
        // The stone goes down before any group is counted, so that it takes a liberty from its
        // neighbours.
        cells[x + y * n] = color;
        std::vector<Point> captured;
        for (Point q : neighbours({x, y})) {
            if (at(q.x, q.y) != opponent(color))
                continue;
            auto [g, libs] = group(q);
            if (libs > 0)
                continue;
            // Captured stones are lifted at once. If the same chain touches the new stone on
            // another side, that neighbour now reads empty and is not captured twice.
            for (Point p : g)
                cells[p.x + p.y * n] = Stone::empty;
            captured.insert(captured.end(), g.begin(), g.end());
        }
        // Counted after the captures, so points just freed serve as liberties of the new stone.
        auto [own, libs] = group({x, y});
        if (libs == 0 && captured.empty()) {
            // Nothing was captured, so taking back this one stone restores the position. The ko
            // point has not been touched yet and survives the refusal.
            cells[x + y * n] = Stone::empty;
            return {false, "禁止自杀", {}};
        }
        // A ko arises when a lone stone takes exactly one stone and is left with one liberty. Any
        // other accepted play clears the old ban.
        ko = captured.size() == 1 && own.size() == 1 && libs == 1 ? std::optional(captured[0]) : std::nullopt;
        return {true, std::nullopt, captured};
    }

    int n;
    std::vector<Stone> cells;
    std::optional<Point> ko;
};

void expectSame(const GoBoard &board, const NaiveBoard &naive)
{
    ASSERT_TRUE(std::equal(board.cells().begin(), board.cells().end(), naive.cells.begin()));
    ASSERT_EQ(board.koPoint(), naive.ko);
}

TEST(GoBoardStress, RandomPlayMatchesNaiveRecomputation)
{
    for (int size : {2, 3, 5, 9, 13, 19}) {
        // A fixed seed for each size makes a failure repeatable at the step named in the trace.
        std::mt19937 rng(1234 + size);
        GoBoard board(size);
        NaiveBoard naive(size);
        Stone turn = Stone::black;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE("size " + std::to_string(size) + " step " + std::to_string(step));
            const int roll = int(rng() % 1000);
            // On size 9 the remainder runs from 0 to 10, so x runs from -1 to 9 and can miss the
            // board on either side.
            const int x = int(rng() % (size + 2)) - 1;  // off-board now and then
            const int y = int(rng() % (size + 2)) - 1;
            if (roll < 8) {
                // A set-up edit, as the set-up mode makes them.
                const Stone s = Stone(rng() % 3);
                board.setStone(x, y, s);
                // Off the board an edit changes nothing; on it, the ko ban goes even if the stone
                // stays the same.
                if (x >= 0 && x < size && y >= 0 && y < size) {
                    naive.cells[x + y * size] = s;
                    naive.ko.reset();
                }
            } else if (roll < 10) {
                // Set-up edits can leave groups without liberties. The model copies the reported
                // list instead of judging for itself, so this step checks that the board's cells
                // agree with its own report and that the ko point stays.
                const auto dead = board.removeDeadStones();
                for (Point p : dead)
                    naive.cells[p.x + p.y * size] = Stone::empty;
                expectSame(board, naive);
            } else if (roll < 12) {
                board = board.clone();  // copies must carry the whole chain bookkeeping
            } else {
                // Rolls 12 and 13 try an empty colour, which must be refused.
                const Stone color = roll < 14 ? Stone::empty : turn;
                const MoveResult expected = naive.play(x, y, color);
                const MoveResult actual = board.play(x, y, color);
                ASSERT_EQ(actual.ok, expected.ok);
                ASSERT_EQ(actual.message, expected.message);
                ASSERT_EQ(actual.captured, expected.captured);
                // A refused play leaves the same side to move.
                if (actual.ok)
                    turn = opponent(turn);
            }
            expectSame(board, naive);
            const int gx = int(rng() % size), gy = int(rng() % size);
            if (board.stoneAt(gx, gy) != Stone::empty) {
                ASSERT_EQ(board.groupAndLiberties(gx, gy), naive.group({gx, gy}));
            }
            // Keep the board from filling up so that captures and ko keep happening.
            if (board.stoneCount() > size * size * 3 / 4) {
                // On size 9 the limit is 243 / 4 = 60, so the board is replaced at 61 stones.
                board = GoBoard(size);
                naive = NaiveBoard(size);
            }
        }
    }
}

TEST(GoGameStress, UndoRestoresEveryEarlierPosition)
{
    std::mt19937 rng(99);
    GoGame game(9, 7.5);
    // One board for each position, the empty one included, so history is one longer than the move
    // list.
    std::vector<GoBoard> history{game.board()};
    for (int step = 0; step < 5000; ++step) {
        const int roll = int(rng() % 100);
        // When there is nothing to undo, a roll under 25 falls through to the pass below.
        if (roll < 25 && game.canUndo()) {
            ASSERT_TRUE(game.undo());
            history.pop_back();
            ASSERT_EQ(game.board(), history.back());
            ASSERT_EQ(game.moves().size(), history.size() - 1);
        } else if (roll < 28) {
            const int before = int(game.moves().size());
            game.pass();
            // A pass may add no move, so history grows just when the move list did.
            if (int(game.moves().size()) > before)
                history.push_back(game.board());
        } else if (game.playMove(int(rng() % 9), int(rng() % 9)).ok) {
            history.push_back(game.board());
        }
    }
}

}  // namespace
