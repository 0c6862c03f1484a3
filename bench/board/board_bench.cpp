// Time to paint a full 19x19 board (every point a stone, a label on each, the ownership map, the
// last-move dot and suggestions) at the board size of a 1360x820 window: a 764-px square, the
// board box left under the banner. Usage: board_bench [--png=out.png] [benchmark flags]
// With --png it also writes the painted board to a file, to look at.

#include "ui/board/board_painter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr int kSide = 764;

struct Scene {
    GoBoard board{19};
    BoardPainter::Input input;

    Scene()
    {
        std::mt19937 random(7);
        auto own = std::make_shared<std::vector<double>>(361);
        auto labels = std::make_shared<std::vector<BoardPainter::Label>>();
        int step = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 19; ++x) {
                const bool black = (x + y * 3 + random() % 3) % 2 == 0;
                board.setStone(x, y, black ? Stone::black : Stone::white);
                (*own)[x + y * 19] = (black ? 1 : -1) * (0.2 + (random() % 80) / 100.0);
                labels->push_back({{x, y}, QString::number(++step)});
            }
        input.board = &board;
        input.lastMove = Point{9, 9};
        input.ownership = own;
        input.labels = labels;
        input.suggestions =
            std::make_shared<std::vector<BoardPainter::Suggestion>>(std::vector<BoardPainter::Suggestion>{{0, {3, 3}},
                                                                                                          {1, {15, 3}},
                                                                                                          {2,
                                                                                                           {3, 15}}});
    }
};

void paintFullBoard(benchmark::State &state)
{
    Scene scene;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        BoardPainter(scene.input).paint(p, QSizeF(kSide, kSide));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("19x19, 361 stones with labels, ownership, 764 px");
}
BENCHMARK(paintFullBoard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--png=", 6) == 0) {
            Scene scene;
            QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor::fromRgba(0xFFEFE9DC));
            QPainter p(&image);
            BoardPainter(scene.input).paint(p, QSizeF(kSide, kSide));
            p.end();
            image.save(QString::fromLocal8Bit(argv[i] + 6));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
