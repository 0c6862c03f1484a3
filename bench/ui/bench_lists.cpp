// Prints what a long list from the backend costs the dialog that shows it: the CPU time from
// opening the dialog until its list is on screen, the resident memory it added and the process's
// peak. The notice centre is given N notices (default 4,000; a third with a link, shown as a QR
// code) and then a change of its lists (the centre's own refresh answering); the game history is
// answered a page of M records (default 3,000) where it asked for 20.
//
// Then what a long list costs as the player goes through it: the game history paged P times
// (default 100) with "加载更多", 20 records a page, scrolled to its end after each page; and the
// notice centre with N notices scrolled to its end a page at a time (at most 400 s). Each group of
// pages or steps prints the event loop's work per page or step (the time its turns took, not the
// waits between them), its longest turn, the resident memory and the widgets the dialog holds:
// flat figures mean the cost does not grow with what was seen before.
//
//     bench_lists [notices] [records] [pages]
#include "given_notices.h"
#include "run_task.h"
#include "services/account/auth_service.h"
#include "services/notices/notice_service.h"
#include "standin_backend_client.h"
#include "temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/shell/notice_center_dialog.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include "process_figures.h"

#include <cstdio>
#include <ctime>

namespace {

using testsupport::cpuMs;
using testsupport::memoryMb;

// Runs the event loop until `done` holds (at most 10 minutes), then a little longer for the
// paint and the layout that follow.
template <typename F>
bool settle(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// What the event loop did in a while: the time it spent working, and its longest turn, in ms.
struct Work {
    double busyMs = 0;
    double longestMs = 0;

    void turn()
    {
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        busyMs += ms;
        longestMs = std::max(longestMs, ms);
    }
};

// Runs the event loop for `ms` (what a scroll or a page set off: queued calls, layouts, paints, a
// further batch), resting a millisecond between turns, so that waiting counts as no work.
Work pump(int ms, Work work = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        work.turn();
        QThread::msleep(1);
    }
    return work;
}

// Runs the event loop until `done` holds (at most a minute).
template <typename F>
Work waitUntil(F done, Work work = {})
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) {
        work.turn();
        QThread::msleep(1);
    }
    return work;
}

// Gives the notice service `count` notices (a tenth unread, a third with a link) and makes the
// centre's own refresh fail, so the lists stay as given; answers the full list.
QList<Notice> noticesGiven(testsupport::StandinBackend &backend, int count)
{
    QList<Notice> all;
    for (int id = 1; id <= count; ++id) {
        Notice notice;
        notice.id = id;
        notice.title = QStringLiteral("通知 %1：新的棋局活动").arg(id);
        notice.content = QStringLiteral("第 %1 条消息。本周末有线上对局活动，欢迎参加，赢棋有奖。").arg(id);
        if (id % 3 == 0)
            notice.link = QStringLiteral("https://a.example/notice/%1").arg(id);
        notice.read = id > count / 10;
        all.append(notice);
    }
    testsupport::giveNotices(backend, all);
    return all;
}

// Opens the notice centre over the navigator and waits until it is shown.
NoticeCenterDialog *openCentre(toolkit::RootNavigator &navigator)
{
    auto *centre = new NoticeCenterDialog(nullptr, std::chrono::hours(1));
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "bench");
    settle([&] { return centre->isVisible(); });
    return centre;
}

// Closes it, and empties the service's lists.
void closeCentre(toolkit::RootNavigator &navigator)
{
    navigator.pop();
    testsupport::waitForDetachedWork();
    NoticeService::instance().notices.setValue({});
    NoticeService::instance().allNotices.setValue({});
}

// The figures of a group of pages or scroll steps.
struct Group {
    int count = 0;
    double busyMs = 0;
    double longestBusyMs = 0;
    double longestTurnMs = 0;

    void add(const Work &work)
    {
        ++count;
        busyMs += work.busyMs;
        longestBusyMs = std::max(longestBusyMs, work.busyMs);
        longestTurnMs = std::max(longestTurnMs, work.longestMs);
    }
};

// Opens the game history over the navigator and waits for its first page; null when it did not open.
GameHistoryDialog *openHistory(toolkit::RootNavigator &navigator)
{
    toolkit::startDetached([](QWidget *at)
                               -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(navigator.home()),
                           "bench");
    GameHistoryDialog *dialog = nullptr;
    settle([&] {
        dialog = qobject_cast<GameHistoryDialog *>(navigator.topRoute());
        return dialog && !dialog->loading();
    });
    return dialog;
}

// The backend's answer of a page of `count` records from `firstId` on.
QJsonObject historyPage(int firstId, int count, int pageNumber, int totalPages)
{
    QJsonArray records;
    for (int id = firstId; id < firstId + count; ++id)
        records.append(QJsonObject{{"id", id},
                                   {"boardSize", id % 5 ? 19 : 9},
                                   {"humanColor", id % 2 ? "black" : "white"},
                                   {"aiRankLabel", "业余3段"},
                                   {"humanWon", id % 3 == 0},
                                   {"moveCount", 120 + id % 100},
                                   {"blunderCount", id % 4},
                                   {"mistakeCount", id % 7},
                                   {"createdAt", "2026-03-05T08:00:00Z"}});
    return QJsonObject{{"status", 200},
                       {"data",
                        QJsonObject{{"content", records}, {"totalPages", totalPages}, {"pageNumber", pageNumber}}}};
}

void historyPaging(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int pages)
{
    const int totalPages = pages + 1;
    backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/games"),
                   QJsonObject{{"json", historyPage(1, 20, 0, totalPages)}});
    GameHistoryDialog *dialog = openHistory(navigator);
    if (!dialog)
        return;
    auto *list = dialog->findChild<QAbstractScrollArea *>();
    std::printf("对局历史 paged with 加载更多, 20 records a page, scrolled to the end after each:\n");
    const double rssStart = memoryMb("VmRSS:");
    Group group;
    double busy = 0;
    QElapsedTimer all;
    all.start();
    for (int page = 1; page <= pages; ++page) {
        auto *more = dialog->findChild<QPushButton *>(QStringLiteral("historyMore"));
        if (!more || !list)
            break;
        backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/games"),
                       QJsonObject{{"json", historyPage(page * 20 + 1, 20, page, totalPages)}});
        Work work;
        QElapsedTimer click;
        click.start();
        more->click();
        work.busyMs += double(click.nsecsElapsed()) / 1e6;
        work = waitUntil([&] { return dialog->items().size() >= 20 * (page + 1); }, work);
        work = pump(50, work);
        QElapsedTimer scroll;
        scroll.start();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        work.busyMs += double(scroll.nsecsElapsed()) / 1e6;
        work = pump(50, work);
        busy += work.busyMs;
        group.add(work);
        if (page % 10 == 0 || page == pages) {
            std::printf("  pages %3d-%3d (records %5lld): per page %7.1f ms of work (longest %7.1f); "
                        "longest turn %7.1f ms; RSS %+7.1f MB; widgets %6lld\n",
                        page - group.count + 1, page, qint64(dialog->items().size()), group.busyMs / group.count,
                        group.longestBusyMs, group.longestTurnMs, memoryMb("VmRSS:") - rssStart,
                        qint64(dialog->findChildren<QWidget *>().size()));
            std::fflush(stdout);
            group = {};
        }
    }
    std::printf("  %d pages: %.1f s of work (%.1f s with the waits for the backend and the 100 ms after each page)\n",
                pages, busy / 1e3, double(all.elapsed()) / 1e3);
    std::fflush(stdout);
    navigator.pop();
    testsupport::waitForDetachedWork();
}

void noticeScrolling(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int count)
{
    noticesGiven(backend, count);
    NoticeCenterDialog *centre = openCentre(navigator);
    auto *list = centre->findChild<QAbstractScrollArea *>();
    if (!list)
        return;
    QScrollBar *bar = list->verticalScrollBar();
    std::printf("消息 with %d notices scrolled to the end a page at a time:\n", count);
    const double rssStart = memoryMb("VmRSS:");
    Group group;
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    double busy = 0;
    int still = 0;  // steps at the end of the range that did not move it on
    while (still < 3 && clock.elapsed() < 400000) {
        const int before = bar->value();
        const int range = bar->maximum();
        Work work;
        QElapsedTimer scroll;
        scroll.start();
        if (before == range)
            bar->setValue(range - 1);  // at the end: as a further turn of the wheel would
        bar->setValue(std::min(before + bar->pageStep(), range));
        work.busyMs += double(scroll.nsecsElapsed()) / 1e6;
        work.longestMs = work.busyMs;
        work = pump(30, work);
        busy += work.busyMs;
        group.add(work);
        ++steps;
        still = bar->value() == before && bar->maximum() == range ? still + 1 : 0;
        if (steps % 50 == 0 || still == 3) {
            std::printf("  steps %4d-%4d (at %7d of %7d px): per step %7.1f ms of work (longest %7.1f); "
                        "longest turn %7.1f ms; RSS %+7.1f MB; widgets %6lld\n",
                        steps - group.count + 1, steps, bar->value(), bar->maximum(), group.busyMs / group.count,
                        group.longestBusyMs, group.longestTurnMs, memoryMb("VmRSS:") - rssStart,
                        qint64(centre->findChildren<QWidget *>().size()));
            std::fflush(stdout);
            group = {};
        }
    }
    std::printf("  %s after %d steps: %.1f s of work (%.1f s with the 30 ms waits after each step)\n",
                still == 3 ? "at the end" : "stopped (time limit)", steps, busy / 1e3, double(clock.elapsed()) / 1e3);
    std::fflush(stdout);
    closeCentre(navigator);
}

void noticeCentre(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int count)
{
    NoticeService &service = NoticeService::instance();
    QList<Notice> all = noticesGiven(backend, count);

    const double rssBefore = memoryMb("VmRSS:");
    const double cpuBefore = cpuMs();
    NoticeCenterDialog *centre = openCentre(navigator);
    const double opened = cpuMs() - cpuBefore;
    // The centre's own refresh answers: the lists change once more (the newest notice is new).
    Notice newest;
    newest.id = count + 1;
    newest.title = QStringLiteral("最新通知");
    all.prepend(newest);
    const double cpuChange = cpuMs();
    service.allNotices.setValue(all);
    settle([] { return true; });
    const double changed = cpuMs() - cpuChange;
    std::printf("消息 with %5d notices: open %8.0f ms CPU, a change of the list %8.0f ms CPU, "
                "widgets %5lld, RSS +%6.0f MB, peak %6.0f MB\n",
                count, opened, changed, qint64(centre->findChildren<QWidget *>().size()),
                memoryMb("VmRSS:") - rssBefore, memoryMb("VmHWM:"));
    std::fflush(stdout);
    closeCentre(navigator);
}

void history(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int count)
{
    backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/games"),
                   QJsonObject{{"json", historyPage(1, count, 0, 1)}});
    const double rssBefore = memoryMb("VmRSS:");
    const double cpuBefore = cpuMs();
    GameHistoryDialog *dialog = openHistory(navigator);
    const double opened = cpuMs() - cpuBefore;
    std::printf("对局历史 with a page of %5d records: open %8.0f ms CPU, records kept %5lld, widgets %5lld, "
                "RSS +%6.0f MB, peak %6.0f MB\n",
                count, opened, dialog ? qint64(dialog->items().size()) : -1,
                dialog ? qint64(dialog->findChildren<QWidget *>().size()) : -1, memoryMb("VmRSS:") - rssBefore,
                memoryMb("VmHWM:"));
    std::fflush(stdout);
    navigator.pop();
    testsupport::waitForDetachedWork();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notices = argc > 1 ? QByteArray(argv[1]).toInt() : 4000;
    const int records = argc > 2 ? QByteArray(argv[2]).toInt() : 3000;
    const int pages = argc > 3 ? QByteArray(argv[3]).toInt() : 100;
    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount(QStringLiteral("player@example.com"), QStringLiteral("secret1"));
    testsupport::runTask(AuthService::instance().login(QStringLiteral("player@example.com"),
                                                       QStringLiteral("secret1")));
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    navigator.resize(1360, 820);
    navigator.setHome(new QWidget);
    navigator.show();
    settle([] { return true; });

    history(navigator, backend, records);
    if (notices > 0)
        noticeCentre(navigator, backend, notices);
    if (pages > 0)
        historyPaging(navigator, backend, pages);
    if (notices > 0)
        noticeScrolling(navigator, backend, notices);
    testsupport::runTask(AuthService::instance().logout());
    return 0;
}
