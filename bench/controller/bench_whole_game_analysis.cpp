// Prints: microseconds of the controller's own work per move of a whole-game analysis, for a
// 250-move 19 x 19 game against the in-process test engine (every reply one event-loop turn).
#include "controller/game_controller.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

using testsupport::runTask;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TempHome home;
    testsupport::TestEngineHub hub;
    GameController controller(hub.factory());
    runTask(controller.warmUpEngine());
    runTask(controller.setMode(GameMode::freePlay));

    // A legal 250-move game: random points, refusals skipped.
    std::mt19937 rng(250);
    while (controller.game()->moves().size() < 250) {
        const Point p{int(rng() % 19), int(rng() % 19)};
        runTask(controller.humanPlay(p));
    }
    const int moves = int(controller.game()->moves().size());

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    double best = 1e18, total = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        runTask(controller.analyzeGame());
        const double us = double(clock.nsecsElapsed()) / 1000.0;
        if (int(controller.analyses().size()) != moves + 1) {
            std::fprintf(stderr, "analysis incomplete: %zu entries\n", controller.analyses().size());
            return 1;
        }
        best = std::min(best, us);
        total += us;
    }
    std::printf("whole-game analysis, %d moves, 19x19, test engine: %.1f us/move (best of %d), %.1f us/move (mean)\n",
                moves, best / moves, runs, total / runs / moves);
    return 0;
}
