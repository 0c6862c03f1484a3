// Prints: microseconds of the controller's own work per human move including the AI's reply,
// over a 300-move 19x19 game with the in-process test engine answering at once (its moves are
// scripted, so the figure is the controller's, not a search), for the first and the last 50
// moves (nothing but the record should grow with the game), the processor time of it (the wall
// time also holds the two synced writes of the unfinished game per exchange), and the resident
// memory after it.

#include "controller/game_controller.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_engine.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

namespace {

// A legal 300-move game from seeded random play, without filling own eyes.
std::vector<Point> plannedGame(int moves)
{
    std::mt19937 rng(12345);
    GoGame game(19, 7.5);
    std::vector<Point> plan;
    while (int(plan.size()) < moves) {
        std::vector<Point> candidates;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 19; ++x)
                if (game.board().stoneAt(x, y) == Stone::empty)
                    candidates.push_back({x, y});
        std::shuffle(candidates.begin(), candidates.end(), rng);
        bool played = false;
        for (const Point &p : candidates) {
            bool eye = true;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int ax = p.x + dx, ay = p.y + dy;
                if (ax >= 0 && ay >= 0 && ax < 19 && ay < 19 && game.board().stoneAt(ax, ay) != game.toPlay())
                    eye = false;
            }
            if (!eye && game.playMove(p.x, p.y).ok) {
                plan.push_back(p);
                played = true;
                break;
            }
        }
        if (!played)
            break;
    }
    return plan;
}

// Processor time of the UI thread, where all of the controller's work runs.
double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

void BM_HumanMoveWithAiReply(benchmark::State &state)
{
    testsupport::TempHome home;
    const std::vector<Point> plan = plannedGame(300);
    double firstUs = 0, lastUs = 0, totalUs = 0, cpuUs = 0;
    int humanMoves = 0;
    for (auto _ : state) {
        testsupport::TestEngineHub hub;
        GameController c(hub.factory());
        testsupport::runTask(c.warmUpEngine());
        for (std::size_t i = 1; i < plan.size(); i += 2)
            hub.genMoveScript.push_back({EngineMove{plan[i], false}});
        std::vector<double> perMove;
        for (std::size_t i = 0; i + 1 < plan.size(); i += 2) {
            QElapsedTimer clock;
            clock.start();
            const double cpu = threadCpuUs();
            const bool ok = testsupport::runTask(c.humanPlay(plan[i]));
            perMove.push_back(clock.nsecsElapsed() / 1000.0);
            cpuUs += threadCpuUs() - cpu;
            if (!ok)
                state.SkipWithError("a planned move was refused");
        }
        const int n = int(perMove.size());
        for (int i = 0; i < n; ++i) {
            totalUs += perMove[std::size_t(i)];
            if (i < 25)
                firstUs += perMove[std::size_t(i)];
            if (i >= n - 25)
                lastUs += perMove[std::size_t(i)];
        }
        humanMoves += n;
        c.dispose();
    }
    const double games = double(state.iterations());
    state.counters["us_per_human_move"] = totalUs / humanMoves;
    state.counters["cpu_us_per_human_move"] = cpuUs / humanMoves;
    state.counters["us_first_50_moves"] = firstUs / (25 * games);
    state.counters["us_last_50_moves"] = lastUs / (25 * games);
    state.counters["rss_kb"] = double(residentKb());
}

}  // namespace

BENCHMARK(BM_HumanMoveWithAiReply)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
