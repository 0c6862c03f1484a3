#include "core/go_game.h"
#include "core/number_text.h"

#include <bitset>
#include <cmath>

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
    std::bitset<maxBoardSize * maxBoardSize> visited;
    std::vector<int> stack;
    for (int start = 0; start < n * n; ++start) {
        if (cells[start] != Stone::empty || visited[start])
            continue;
        int regionSize = 0;
        bool touchesBlack = false;
        bool touchesWhite = false;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            if (visited[p])
                continue;
            visited[p] = true;
            ++regionSize;
            const int x = p % n;
            const int y = p / n;
            const int around[4] = {x > 0 ? p - 1 : -1, x < n - 1 ? p + 1 : -1, y > 0 ? p - n : -1,
                                   y < n - 1 ? p + n : -1};
            for (int q : around) {
                if (q < 0)
                    continue;
                if (cells[q] == Stone::empty) {
                    if (!visited[q])
                        stack.push_back(q);
                } else {
                    (cells[q] == Stone::black ? touchesBlack : touchesWhite) = true;
                }
            }
        }
        if (touchesBlack != touchesWhite)
            (touchesBlack ? black : white) += regionSize;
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
