// Prints what a long list from the backend costs the dialog that shows it: the CPU time from
// opening the dialog until its list is on screen, the resident memory it added and the process's
// peak. The notice centre is given N notices (default 4,000; a third with a link, shown as a QR
// code) and then a change of its lists (the centre's own refresh answering); the game history is
// answered a page of M records (default 3,000) where it asked for 20.
//
//     bench_lists [notices] [records]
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

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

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

void noticeCentre(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int count)
{
    QList<Notice> all;
    QList<Notice> unread;
    for (int id = 1; id <= count; ++id) {
        Notice notice;
        notice.id = id;
        notice.title = QStringLiteral("通知 %1：新的棋局活动").arg(id);
        notice.content = QStringLiteral("第 %1 条消息。本周末有线上对局活动，欢迎参加，赢棋有奖。").arg(id);
        if (id % 3 == 0)
            notice.link = QStringLiteral("https://a.example/notice/%1").arg(id);
        notice.read = id > count / 10;
        all.append(notice);
        if (!notice.read)
            unread.append(notice);
    }
    NoticeService &service = NoticeService::instance();
    service.notices.setValue(unread);
    service.allNotices.setValue(all);
    backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/notices"),
                   QJsonObject{{"status", 500}, {"json", QJsonObject{}}});

    const double rssBefore = memoryMb("VmRSS:");
    const double cpuBefore = cpuMs();
    auto *centre = new NoticeCenterDialog(nullptr, std::chrono::hours(1));
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "bench");
    settle([&] { return centre->isVisible(); });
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
                "rows built %5lld, RSS +%6.0f MB, peak %6.0f MB\n",
                count, opened, changed, qint64(centre->findChildren<QWidget *>(QStringLiteral("noticeBody")).size()),
                memoryMb("VmRSS:") - rssBefore, memoryMb("VmHWM:"));
    std::fflush(stdout);
    navigator.pop();
    testsupport::waitForDetachedWork();
    service.notices.setValue({});
    service.allNotices.setValue({});
}

void history(toolkit::RootNavigator &navigator, testsupport::StandinBackend &backend, int count)
{
    QJsonArray records;
    for (int id = 1; id <= count; ++id)
        records.append(QJsonObject{{"id", id},
                                   {"boardSize", 19},
                                   {"humanColor", id % 2 ? "black" : "white"},
                                   {"aiRankLabel", "业余3段"},
                                   {"humanWon", id % 3 == 0},
                                   {"moveCount", 120 + id % 100},
                                   {"blunderCount", id % 4},
                                   {"mistakeCount", id % 7},
                                   {"createdAt", "2026-03-05T08:00:00Z"}});
    backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/games"),
                   QJsonObject{{"json", QJsonObject{{"status", 200},
                                                    {"data", QJsonObject{{"content", records},
                                                                         {"totalPages", 1},
                                                                         {"pageNumber", 0}}}}}});
    const double rssBefore = memoryMb("VmRSS:");
    const double cpuBefore = cpuMs();
    toolkit::startDetached([](QWidget *at)
                               -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(navigator.home()),
                           "bench");
    GameHistoryDialog *dialog = nullptr;
    settle([&] {
        dialog = qobject_cast<GameHistoryDialog *>(navigator.topRoute());
        return dialog && !dialog->loading();
    });
    const double opened = cpuMs() - cpuBefore;
    std::printf("对局历史 with a page of %5d records: open %8.0f ms CPU, records kept %5lld, rows %5lld, "
                "RSS +%6.0f MB, peak %6.0f MB\n",
                count, opened, dialog ? qint64(dialog->items().size()) : -1,
                dialog ? qint64(dialog->findChildren<GameHistoryTile *>().size()) : -1, memoryMb("VmRSS:") - rssBefore,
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
    testsupport::runTask(AuthService::instance().logout());
    return 0;
}
