// Prints microseconds per call of the coach's board-wide builders on a crowded 19 x 19
// position: the board brief, the zone overview and the facts of one move with a line of play.

#include "coach/board_brief.h"
#include "coach/move_facts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int size = 19;

struct Position {
    GoBoard board{size};
    OwnershipMap before;
    OwnershipMap after;
};

// About 250 random legal moves from a fixed seed, and smooth ownership maps over the result.
const Position &crowded()
{
    static const Position position = [] {
        Position p;
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        const auto next = [&state](int n) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            return int(((state * 0x2545F4914F6CDD1DULL) >> 33) % std::uint64_t(n));
        };
        Stone color = Stone::black;
        for (int played = 0, tries = 0; played < 250 && tries < 20000; ++tries) {
            if (p.board.play(next(size), next(size), color).ok) {
                ++played;
                color = opponent(color);
            }
        }
        for (int i = 0; i < size * size; ++i) {
            const double v = std::sin(i * 0.37) * 0.9;
            p.before.push_back(v);
            p.after.push_back(std::clamp(v + std::cos(i * 0.11) * 0.4, -1.0, 1.0));
        }
        return p;
    }();
    return position;
}

void boardBrief(benchmark::State &state)
{
    const Position &p = crowded();
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardBrief::build(p.board, size, p.after));
}

void zoneOverview(benchmark::State &state)
{
    const Position &p = crowded();
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardBrief::zoneOverview(p.after, size));
}

void moveFacts(benchmark::State &state)
{
    const Position &p = crowded();
    const std::vector<Point> pv{{3, 3}, {15, 15}, {3, 15}, {15, 3}, {9, 9}, {9, 3}, {3, 9}, {15, 9}};
    const QString label = QStringLiteral("实际这手：第 251 手 黑 D16");
    for (auto _ : state)
        benchmark::DoNotOptimize(MoveFacts::describeMove(p.after, p.before, p.board, -2.5, Point{3, 3}, 251,
                                                         Stone::black, size, label, pv));
}

}  // namespace

BENCHMARK(boardBrief)->Unit(benchmark::kMicrosecond);
BENCHMARK(zoneOverview)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveFacts)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
