#include "core/go_game.h"
#include "core/number_text.h"

#include <array>
#include <bitset>
#include <cmath>
#include <span>
#include <vector>

namespace {

using Visited = std::bitset<maxBoardSize * maxBoardSize>;

// An empty region: how many points it has and the colours of the stones that border it.
struct EmptyRegion {
    int size = 0;
    bool touchesBlack = false;
    bool touchesWhite = false;
};

// The points left, right, above and below point p of an n-by-n board; -1 where the edge is.
std::array<int, 4> around(int p, int n)
{
    const int x = p % n;
    const int y = p / n;
    return {x > 0 ? p - 1 : -1, x < n - 1 ? p + 1 : -1, y > 0 ? p - n : -1, y < n - 1 ? p + n : -1};
}

// Fills the empty region of `start` on an n-by-n board, marking its points visited; `stack` is
// the caller's, kept between regions so that no region allocates.
EmptyRegion floodEmptyRegion(std::span<const Stone> cells, int n, int start, Visited &visited, std::vector<int> &stack)
{
    EmptyRegion region;
    stack.assign(1, start);
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        if (visited[p])
            continue;
        visited[p] = true;
        ++region.size;
        for (int q : around(p, n)) {
            if (q < 0)
                continue;
            if (cells[q] == Stone::empty) {
                if (!visited[q])
                    stack.push_back(q);
            } else {
                (cells[q] == Stone::black ? region.touchesBlack : region.touchesWhite) = true;
            }
        }
    }
    return region;
}

}  // namespace

ScoreResult GoGame::score() const
{
    const int n = size_;
    const auto cells = board_.cells();
    double black = 0;
    double white = 0;
    for (Stone s : cells) {
        black += s == Stone::black;
        white += s == Stone::white;
    }
    Visited visited;
    std::vector<int> stack;
    for (int start = 0; start < n * n; ++start) {
        if (cells[start] != Stone::empty || visited[start])
            continue;
        const EmptyRegion region = floodEmptyRegion(cells, n, start, visited, stack);
        if (region.touchesBlack != region.touchesWhite)
            (region.touchesBlack ? black : white) += region.size;
    }
    return {black, white, komi_};
}

std::string areaResultText(const ScoreResult &score)
{
    const double d = score.black - (score.white + score.komi);
    if (d == 0)
        return "和棋";
    return (d > 0 ? "黑棋胜 " : "白棋胜 ") + fixedText(std::fabs(d), 1) + " 目";
}
