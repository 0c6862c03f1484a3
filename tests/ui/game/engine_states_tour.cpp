// Pictures of what the game screen shows while its engine cannot start, and while it starts: the
// opponent card with the engine's error and once it is gone (its controls in the same place), and
// the mode picker open during a slow start. A real window (run under Xvfb with the xcb platform)
// over the bundled stand-in engine, whose faults are switched by its environment. Usage:
// engine_states_tour OUTDIR. Runs in a scratch HOME.

#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "ui/board/board_view.h"
#include "ui/game/game_layout_area.h"
#include "ui/shell/header_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;
using testsupport::waitFor;

namespace {

// The engine processes this program started (children named "katago").
QList<int> engineProcesses()
{
    QList<int> pids;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const int close = int(text.lastIndexOf(QLatin1Char(')')));
        const QString name = text.mid(text.indexOf(QLatin1Char('(')) + 1, close - text.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = text.mid(close + 2).split(QLatin1Char(' '));
        if (name == QLatin1String("katago") && rest.value(1) == self)
            pids.append(entry.toInt());
    }
    return pids;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_states_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    // The first start fails as an engine that exits at once does.
    qputenv("QUORVEL_FAKE_KATAGO_EXIT_AT_START", "7");
    QApplication app(argc, argv);
    testsupport::AppTour tour(argv[1]);
    toolkit::BinaryMessenger messenger;
    GamePage *page = tour.start(&messenger);
    if (!page)
        return 1;
    GameController *c = page->controller();
    auto tap = [&](Point p) {
        BoardView *view = page->layoutArea()->boardView();
        const auto g = BoardPainter::geometry(view->canvasRect().size(), c->size());
        const QPoint at = view->mapTo(page, view->toView(g.origin + g.at(p.x, p.y)).toPoint());
        QWidget *target = page->childAt(at);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(page, at));
    };

    tap({3, 15});
    waitFor([&] { return c->errorMessage().has_value() && !c->aiThinking(); }, 20s);
    tour.shot("1-card-engine-error-1360x820");
    // The engine can start now: the next tap starts it, and the error goes.
    qunsetenv("QUORVEL_FAKE_KATAGO_EXIT_AT_START");
    tap({3, 15});
    waitFor([&] { return c->engineReady() && !c->aiThinking() && !c->errorMessage(); }, 20s);
    tour.shot("2-card-error-gone-1360x820");

    // A slow start: the engine's every answer takes 1.5 s. The process ends; the next tap starts
    // another, and the mode picker stays open while its notice shows.
    qputenv("QUORVEL_FAKE_KATAGO_DELAY_MS", "1500");
    for (int pid : engineProcesses())
        ::kill(pid, SIGKILL);
    waitFor([&] { return !c->engineReady(); }, 10s);
    tap({15, 3});
    waitFor([&] { return c->engineStartingNotice(); }, 20s);
    tour.shot("3-picker-during-start-1360x820");
    auto *picker = page->headerBar()->findChild<QAbstractButton *>(QStringLiteral("mode-picker"));
    if (picker && picker->isEnabled()) {
        QTest::mouseClick(picker, Qt::LeftButton);
        tour.shot("4-picker-menu-during-start-1360x820", nullptr, 300ms);
        if (QMenu *menu = page->headerBar()->openMenu()) {
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("自由模式"))
                    a->trigger();
            menu->close();
        }
        waitFor([&] { return c->mode() == GameMode::freePlay; }, 5s);
        tour.shot("5-free-play-while-engine-starts-1360x820", nullptr, 300ms);
    } else {
        std::fprintf(stderr, "tour: the mode picker is dimmed during the start\n");
    }
    qunsetenv("QUORVEL_FAKE_KATAGO_DELAY_MS");
    waitFor([&] { return c->engineReady(); }, 60s);
    return 0;
}
