// Prints the game core's speed: random legal playouts on 19 x 19 (plays per second, one core)
// and parseSgf throughput (MB/s) on generated game records.

#include "core/go_board.h"
#include "core/sgf.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rng {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    int below(int n) { return int((next() >> 33) % std::uint64_t(n)); }
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A point whose every neighbour is the mover's own stone: playouts leave such eyes alone so
// that a game ends.
bool isOwnEye(std::span<const Stone> cells, int n, int p, Stone color)
{
    const int x = p % n, y = p / n;
    return (x == 0 || cells[p - 1] == color) && (x == n - 1 || cells[p + 1] == color)
           && (y == 0 || cells[p - n] == color) && (y == n - 1 || cells[p + n] == color);
}

// One random game; answers the number of stones played.
long long playout(Rng &rng)
{
    constexpr int n = 19;
    GoBoard board(n);
    const std::span<const Stone> cells = board.cells();
    std::vector<int> empties(n * n);
    for (int i = 0; i < n * n; ++i)
        empties[i] = i;
    Stone color = Stone::black;
    int passes = 0;
    long long plays = 0;
    while (passes < 2 && plays < 3 * n * n) {
        const int count = int(empties.size());
        int slot = count ? rng.below(count) : 0;
        bool played = false;
        for (int k = 0; k < count; ++k, ++slot) {
            if (slot == count)
                slot = 0;
            const int p = empties[slot];
            if (isOwnEye(cells, n, p, color))
                continue;
            const MoveResult r = board.play(p % n, p / n, color);
            if (!r.ok)
                continue;
            played = true;
            empties[slot] = empties.back();
            empties.pop_back();
            for (const Point &c : r.captured)
                empties.push_back(c.x + c.y * n);
            break;
        }
        passes = played ? 0 : passes + 1;
        plays += played;
        color = opponent(color);
    }
    return plays;
}

void benchPlayouts()
{
    Rng rng{0x9E3779B97F4A7C15ULL};
    long long plays = 0;
    int games = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < 3.0) {
        plays += playout(rng);
        ++games;
    }
    const double seconds = secondsSince(start);
    std::printf("random legal playouts 19x19: %d games, %lld plays, %.0f plays/s\n", games, plays,
                double(plays) / seconds);
}

std::string point(Rng &rng)
{
    static const char letters[] = "abcdefghijklmnopqrs";
    return {letters[rng.below(19)], letters[rng.below(19)]};
}

std::string comment(Rng &rng)
{
    static const char *words[] = {"好棋",    "this move", "打劫",         "(see variation)",
                                  "a \\] b", "形势判断",  "escape \\\\ x"};
    std::string text;
    const int count = 1 + rng.below(12);
    for (int i = 0; i < count; ++i)
        text += std::string(words[rng.below(7)]) + " ";
    return text;
}

// A record like an annotated game: header, set-up, 250 moves, comments, and a side variation
// at every 25th move, written after the main line's continuation as SGF nests them.
std::string generatedGame(Rng &rng)
{
    std::string s = "(;GM[1]FF[4]CA[UTF-8]AP[Quorvel]SZ[19]KM[7.5]PB[黑方]PW[白方]RE[W+R]DT[2025-03-09]"
                    "AB[dd][pp]AW[dp][pd]";
    std::vector<std::string> sides;
    for (int m = 0; m < 250; ++m) {
        s += m % 2 ? ";W[" : ";B[";
        s += point(rng) + "]";
        if (rng.below(4) == 0)
            s += "C[" + comment(rng) + "]";
        if (m % 25 == 24) {
            s += "(";
            std::string side = "(;B[" + point(rng) + "]C[" + comment(rng) + "]";
            for (int v = 0; v < 8; ++v)
                side += (v % 2 ? ";B[" : ";W[") + point(rng) + "]";
            sides.push_back(side + ")");
        }
    }
    while (!sides.empty()) {
        s += ")" + sides.back();
        sides.pop_back();
    }
    return s + ")";
}

void benchParse()
{
    Rng rng{12345};
    std::vector<std::string> games;
    std::size_t bytes = 0;
    while (bytes < (32u << 20)) {
        games.push_back(generatedGame(rng));
        bytes += games.back().size();
    }
    std::size_t moves = 0;
    const int rounds = 5;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string &g : games)
            moves += parseSgf(g).moves.size();
    }
    const double seconds = secondsSince(start);
    std::printf("parseSgf on a generated collection: %zu games, %.1f MB, %.0f MB/s (%zu moves read)\n", games.size(),
                double(bytes) / 1e6, double(bytes) * rounds / 1e6 / seconds, moves / rounds);

    // One long tree: a main line of 200,000 nodes with comments, and a side variation to skip
    // at every tenth move (written after the main line's continuation, as SGF nests them).
    std::string tree = "(;SZ[19]";
    std::vector<std::string> sides;
    for (int m = 0; m < 200000; ++m) {
        tree += m % 2 ? ";W[" : ";B[";
        tree += point(rng) + "]C[" + comment(rng) + "]";
        if (m % 10 == 9) {
            tree += "(";
            sides.push_back("(;B[aa]C[" + comment(rng) + "](;W[bb])(;W[cc]))");
        }
    }
    while (!sides.empty()) {
        tree += ")" + sides.back();
        sides.pop_back();
    }
    tree += ")";
    const auto treeStart = Clock::now();
    const std::size_t treeMoves = parseSgf(tree).moves.size();
    const double treeSeconds = secondsSince(treeStart);
    std::printf("parseSgf on one %.1f MB game tree: %.0f MB/s (%zu moves read)\n", double(tree.size()) / 1e6,
                double(tree.size()) / 1e6 / treeSeconds, treeMoves);
}

}  // namespace

int main()
{
    benchPlayouts();
    benchParse();
    return 0;
}
