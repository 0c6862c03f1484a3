// Time to paint the review's win-rate chart for a 300-move game (aim: under 2 ms), at the size
// it has in the right column of a 1360x820 window (about 330 x 103 px) and at twice that
// resolution, as on a high-density screen. Usage: review_bench [--png=out.png] [benchmark flags]

#include "ui/review/winrate_chart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// A swinging game: a random walk of Black's win rate with a blunder now and then.
WinrateChartPainter game300()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-0.06, 0.06);
    WinrateChartPainter painter;
    painter.focus = Stone::black;
    double rate = 0.5;
    painter.analyses.push_back(MoveAnalysis{.moveNumber = 0, .color = {}, .point = {}, .blackWinrate = rate});
    for (int i = 1; i <= 300; ++i) {
        const Stone mover = i % 2 == 1 ? Stone::black : Stone::white;
        double next =
            std::clamp(rate + step(random) + (i % 37 == 0 ? (mover == Stone::black ? -0.2 : 0.2) : 0), 0.0, 1.0);
        const double s = mover == Stone::black ? 1 : -1;
        const double loss = std::clamp((rate - next) * s, 0.0, 1.0);
        painter.analyses.push_back({.moveNumber = i,
                                    .color = mover,
                                    .point = Point{i % 19, (i * 7) % 19},
                                    .blackWinrate = next,
                                    .blackLead = (next - 0.5) * 40,
                                    .winrateLoss = loss,
                                    .scoreLoss = loss * 40});
        rate = next;
    }
    painter.cursor = 150;
    return painter;
}

void paintChart(benchmark::State &state)
{
    const WinrateChartPainter painter = game300();
    const qreal scale = qreal(state.range(0));
    const QSizeF size(330, 330 / winrate_chart::kAspect);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, size);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(scale > 1 ? "300 moves, 330x103 px at 2x" : "300 moves, 330x103 px");
}
BENCHMARK(paintChart)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--png=", 6) == 0) {
            const WinrateChartPainter painter = game300();
            QImage image(660, 206, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::white);
            QPainter p(&image);
            painter.paint(p, QSizeF(330, 103));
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
