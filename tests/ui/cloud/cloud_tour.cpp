// Pictures of the cloud dialogs as a player sees them, over a real window (run under Xvfb with
// the xcb platform) against the stand-in backend: the history (also paged with 加载更多 and walked
// by the keyboard), the share dialog, the growth report with 90 days of data, the notice centre
// (also with 4,000 notices, scrolled and walked by the keyboard) and the feedback dialog with text
// and a picture.
// Usage: cloud_tour OUTDIR. Runs in a scratch HOME.

#include "services/account/auth_service.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/kit/row_list_view.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/notice_center_dialog.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cloud_tour OUTDIR\n");
        return 2;
    }
    // Built before the application, the backend and the window, so it is also destroyed after
    // them.
    testsupport::TempHome home;
    QApplication app(argc, argv);
    theme::installLook();  // the look the application installs at start
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parents too; saving a picture does not create its directory.
    QDir().mkpath(out.path());

    testsupport::StandinBackend backend;
    // Has to come before the login below, the first request the services make.
    backend.pointApplicationHere();
    backend.addAccount("player@example.com", "secret1");
    // Without a sign-in the history would open the login dialog in its place, and openHistory
    // would wait in vain.
    testsupport::runTask(AuthService::instance().login("player@example.com", "secret1"));

    // Records with the variety the rows show.
    const char *ranks[] = {"业余3段", "业余1段", "职业初段", "业余5段", "业余2段（让子）很长的名字也要截断"};
    // The index decides what a record holds. For i = 4: 19 lines, 60 + 68 = 128 moves, black, no
    // rank, lost, 2 blunders and 2 mistakes. For i = 3: 9 lines, 111 moves, white, a rank, no
    // result and no counts.
    auto upload = [&](int i) {
        GameRecordUpload record;
        record.boardSize = i % 3 == 0 ? 9 : 19;
        record.moveCount = 60 + 17 * i;
        record.humanColor = i % 2 ? QString("white") : QString("black");
        if (i != 4)
            record.aiRankLabel = QString::fromUtf8(ranks[i % 5]);
        if (i != 3)
            record.humanWon = i % 3 != 1;
        // Odd records carry no counts. The mistakes include the blunders and the row shows the
        // difference: i = 6 gives 3 blunders and 3 + 2 = 5 mistakes, shown as 恶手 3 失误 2.
        if (i % 2 == 0) {
            record.blunderCount = i / 2;
            record.mistakeCount = i / 2 + i % 4;
        }
        record.sgf = "(;GM[1]SZ[19])";
        const auto id = testsupport::runTask(GameRecordService::instance().upload(record));
        // This record gets a link and a note for the share picture. An upload may return no id,
        // and then there is nothing to share.
        if (i == 7 && id)
            testsupport::runTask(GameRecordService::instance().setVisibility(*id, ShareVisibility::link,
                                                                             "看看这盘的中盘"));
    };

    QMainWindow window;
    auto *navigator = new toolkit::RootNavigator(&toolkit::rootNavigatorKey);
    auto *page = new QWidget;
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // colour set below would not show.
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, QColor::fromRgba(theme::kPageBackground));
    page->setPalette(background);
    navigator->setHome(page);
    window.setCentralWidget(navigator);
    window.resize(1100, 780);
    window.show();
    // Active, as the window a player works in is: the keyboard's focus shows where it is.
    window.activateWindow();
    // If the window has not become active after five seconds, the tour goes on all the same.
    testsupport::waitFor([&] { return window.isActiveWindow(); }, 5s);

    // The pause lets late answers, layout and repainting finish before the grab. The dialogs are
    // routes inside this window, so grabbing the window takes them in.
    auto shot = [&](const char *name) {
        testsupport::pumpEvents(600ms);
        const QString path = out.filePath(QString::fromLatin1(name) + ".png");
        window.grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    // Pops until no route is left; the pause then lets the coroutines that were waiting for those
    // dialogs run to their end.
    auto closeAll = [&] {
        while (navigator->pop()) {}
        testsupport::pumpEvents(100ms);
    };

    auto openHistory = [&] {
        // The page is a parameter and not a capture: a coroutine copies its parameters into its
        // frame, while the captures would go with the temporary lambda as soon as this statement
        // ends.
        toolkit::startDetached([](QWidget *at) -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(page),
                               "tour");
        // The cast gives null while another route, or none, is on top, so this waits for the
        // history itself and then for its first page.
        testsupport::waitFor([&] {
            auto *h = qobject_cast<GameHistoryDialog *>(navigator->topRoute());
            return h && !h->loading();
        });
    };
    // Two records, then nine.
    for (int i = 0; i < 2; ++i)
        upload(i);
    openHistory();
    shot("0-history-two-rows");
    closeAll();
    // Nine records fit on one page of 20, so this history has no 加载更多.
    for (int i = 2; i < 9; ++i)
        upload(i);
    openHistory();
    shot("1-history");
    closeAll();
    // A backend that answers the page of 20 with 3,000 records: the dialog lists the 20.
    {
        QJsonArray records;
        for (int id = 1; id <= 3000; ++id)
            records.append(QJsonObject{{"id", 100000 + id},
                                       {"boardSize", 19},
                                       {"humanColor", id % 2 ? "black" : "white"},
                                       {"aiRankLabel", "业余3段"},
                                       {"humanWon", id % 3 == 0},
                                       {"moveCount", 120 + id % 100},
                                       {"createdAt", "2026-03-05T08:00:00Z"}});
        // A scripted answer is used up by one request; later requests get the backend's own
        // records again.
        backend.script("GET", "/api/quorvel/c/games",
                       {{"json",
                         QJsonObject{{"status", 200},
                                     {"data",
                                      QJsonObject{{"content", records}, {"totalPages", 150}, {"pageNumber", 0}}}}}});
        openHistory();
        shot("1b-history-page-of-3000");
        closeAll();
    }
    // A long history paged with "加载更多": each page under the rows shown, the button at the end.
    // Then the keyboard on the rows (the ring round a row, round its 分享, on the next row) and the
    // pointer over a 删除.
    {
        const auto pageOf = [](int number) {
            QJsonArray records;
            for (int i = 0; i < 20; ++i) {
                // Ids run on from page to page, so a page brings 20 records the list does not hold
                // yet: page 3 has 200060 to 200079.
                const int id = number * 20 + i;
                records.append(QJsonObject{{"id", 200000 + id},
                                           {"boardSize", id % 4 ? 19 : 13},
                                           {"humanColor", id % 2 ? "black" : "white"},
                                           {"aiRankLabel", id % 5 ? "业余3段" : "职业初段"},
                                           {"humanWon", id % 3 == 0},
                                           {"moveCount", 90 + id % 150},
                                           {"blunderCount", id % 4},
                                           {"mistakeCount", id % 6},
                                           {"createdAt", "2026-03-05T08:00:00Z"}});
            }
            return QJsonObject{{"status", 200},
                               {"data",
                                QJsonObject{{"content", records}, {"totalPages", 150}, {"pageNumber", number}}}};
        };
        backend.script("GET", "/api/quorvel/c/games", {{"json", pageOf(0)}});
        openHistory();
        auto *history = qobject_cast<GameHistoryDialog *>(navigator->topRoute());
        // The answer is scripted before the click that asks for it, and the next round waits until
        // the rows have arrived, because a click during a running request sends no second one.
        // Round 1 waits for 40 rows, round 5 for 120. With 150 pages announced, the button is
        // still there at the end.
        for (int number = 1; history && number <= 5; ++number) {
            backend.script("GET", "/api/quorvel/c/games", {{"json", pageOf(number)}});
            history->findChild<QPushButton *>("historyMore")->click();
            testsupport::waitFor([&] { return history->items().size() == 20 * (number + 1); });
        }
        if (history) {
            RowListView *list = history->list();
            // Lets the list lay out the new rows, so that the maximum read next counts them.
            testsupport::pumpEvents(100ms);
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            shot("1c-history-paged-to-its-end");
            // Back to the top, so that the rows the keyboard and the pointer visit are in view.
            list->verticalScrollBar()->setValue(0);
            auto key = [&](Qt::Key pressed) {
                // Tab moves the focus, so the receiver is looked up afresh at each press; the
                // navigator takes the key when nothing has the focus.
                QWidget *at = QApplication::focusWidget();
                QTest::keyClick(at ? at : navigator, pressed);
            };
            key(Qt::Key_Tab);  // ✕
            key(Qt::Key_Tab);  // the first row
            shot("1d-history-keyboard-row");
            key(Qt::Key_Tab);
            shot("1e-history-keyboard-share");
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            shot("1f-history-keyboard-share-two-rows-down");
            // Rows count from zero, so index 3 is the fourth one. Its rectangle is in the
            // viewport's coordinates, which is why the mouse is moved over the viewport and not
            // over the list.
            const QModelIndex third = list->model()->index(3, 0);
            const QRect row = list->visualRect(third);
            QTest::mouseMove(list->viewport(), QPoint(row.right() - 6 - 6 - 17, row.center().y()));
            shot("1g-history-pointer-on-delete");
        }
        closeAll();
    }
    openHistory();
    // The list is newest first: item 0 is the upload with i = 8 and item 1 the one with i = 7,
    // which has the link and the note.
    const GameRecordSummary shared = testsupport::runTask(GameRecordService::instance().list(0)).items[1];
    toolkit::startDetached([](QWidget *at, GameRecordSummary r)
                               -> QCoro::Task<> { co_await showGameShareDialog(at, r); }(page, shared),
                           "tour");
    shot("2-share");
    // The share switch meets an expired login: its error toast, the dialog stays.
    backend.script("POST", QString("/api/quorvel/c/games/%1/visibility").arg(shared.id),
                   {{"status", 401}, {"json", QJsonObject{{"message", "登录已过期"}}}});
    if (auto *sharing = qobject_cast<GameShareDialog *>(navigator->topRoute()))
        sharing->findChild<QAbstractButton *>("shareSwitch")->click();
    // The 401 signs the user out, which serves here as the sign that the switch's request was
    // answered.
    testsupport::waitFor([] { return !AuthService::instance().isLoggedIn(); });
    shot("2b-share-expired-login");
    closeAll();
    // The expired login ended the session, and the sections below need one again.
    testsupport::runTask(AuthService::instance().login("player@example.com", "secret1"));

    // Ninety days of play for the report.
    QJsonArray series;
    // Counted back from today, so the data stays recent whenever the tour runs: d = 0 is 88 days
    // ago and d = 88 is today.
    const QDate start = QDate::currentDate().addDays(-88);
    // The step is 1 or 2 in turn, giving 0, 1, 3, 4, 6, 7 and so on: every third day has no games,
    // and the last day reached is 88.
    for (int d = 0; d < 89; d += 1 + d % 3) {
        const int games = 1 + (d * 7) % 4;
        // A day has 1 to 4 games, and the share won grows from 30/90 to 74/90, rounded down, so
        // wins stay below games: d = 1 gives 1 of 4, d = 85 gives 3 of 4.
        QJsonObject day{{"date", start.addDays(d).toString(Qt::ISODate)},
                        {"games", games},
                        {"wins", (games * (30 + d / 2)) / 90}};
        // Odd days have no average, so the chart also meets days without a value. The average
        // falls with a ripple, from 3.2 at d = 0 to 3.2 - 2.2 + 0.9 = 1.9 at d = 88.
        if (d % 2 == 0)
            day.insert("avgBlunders", 3.2 - d / 40.0 + (d % 5) * 0.3);
        series.append(day);
    }
    int total = 0;
    int wins = 0;
    for (const auto &day : series) {
        total += day.toObject().value("games").toInt();
        wins += day.toObject().value("wins").toInt();
    }
    // The totals are summed from the series so that figures and charts agree. Each day has at
    // least one game, so the divisor is not zero; without the cast the integer division would give
    // 0.
    const QJsonObject stats{{"total", total}, {"wins", wins}, {"winRate", double(wins) / total}, {"series", series}};
    backend.script("GET", "/api/quorvel/c/games/stats", {{"json", QJsonObject{{"status", 200}, {"data", stats}}}});
    toolkit::startDetached(showGrowthReportDialog(page), "tour");
    testsupport::waitFor([&] {
        auto *g = qobject_cast<GrowthReportDialog *>(navigator->topRoute());
        return g && !g->loading();
    });
    shot("3-growth");
    closeAll();

    // This puts the notice into the backend; the service learns of it with the refresh below.
    backend.control("POST", "notice",
                    QJsonObject{{"id", 1},
                                {"title", "新版本上线：复盘讲解更清楚了"},
                                {"content", "复盘时 AI 会指出每一步的得失，欢迎试用。"},
                                {"time", "2026-03-05T10:00:00+08:00"}});
    NoticeService &notices = NoticeService::instance();
    auto openNotices = [&](int count) {
        toolkit::
            startDetached([](toolkit::RootNavigator *nav)
                              -> QCoro::Task<> { co_await nav->push(new NoticeCenterDialog(nullptr, 60s)); }(navigator),
                          "tour");
        // The count must match exactly what the service will hold, or the wait runs to its time
        // limit.
        testsupport::waitFor([&] { return notices.allNotices.value().size() == count; });
    };
    // One notice, then three.
    testsupport::runTask(notices.refresh());
    openNotices(1);
    shot("4a-notices-one-row");
    closeAll();
    backend.control("POST", "notice",
                    QJsonObject{{"id", 2},
                                {"title", "春季线上围棋赛报名开始"},
                                {"content", "三月底前报名，业余段位均可参加。"},
                                {"type", "activity"},
                                {"link", "https://www.quorvel.invalid/spring"},
                                {"time", "2026-03-12T09:30:00+08:00"}});
    backend.control("POST", "notice",
                    QJsonObject{{"id", 3},
                                {"title", "会员限时八折"},
                                {"type", "ad"},
                                {"time", "2026-02-20T09:30:00+08:00"}});
    testsupport::runTask(notices.refresh());
    // Gives the list a read notice beside the unread ones. It takes the last unread one, so the
    // refresh before it must have filled that list.
    testsupport::runTask(notices.markRead(notices.notices.value().last()));
    openNotices(3);
    shot("4-notices");
    closeAll();
    // Four thousand notices: the rows are built as the list is scrolled.
    {
        QList<Notice> all;
        QList<Notice> unread;
        for (int id = 1; id <= 4000; ++id) {
            Notice notice;
            notice.id = 1000 + id;
            notice.title = QString("通知 %1：周末线上对局活动").arg(id);
            notice.content = "本周末有线上对局活动，欢迎参加。";
            if (id % 3 == 0) {
                notice.type = "activity";
                notice.link = QString("https://www.quorvel.invalid/a/%1").arg(id);
            }
            // The day runs from 1 to 28, which is valid in March for any id.
            notice.time = QDateTime(QDate(2026, 3, 1 + id % 28), QTime(9, 30));
            // The first three stay unread and go into the second list as well, as the service
            // keeps unread notices apart from the full list.
            notice.read = id > 3;
            all.append(notice);
            if (!notice.read)
                unread.append(notice);
        }
        // Scripted before the dialog opens: the next request for notices fails, so the backend's
        // own three cannot take the place of the 4,000 set below.
        backend.script("GET", "/api/quorvel/c/notices", {{"status", 500}, {"json", QJsonObject{}}});
        notices.notices.setValue(unread);
        notices.allNotices.setValue(all);
        toolkit::
            startDetached([](toolkit::RootNavigator *nav)
                              -> QCoro::Task<> { co_await nav->push(new NoticeCenterDialog(nullptr, 60s)); }(navigator),
                          "tour");
        shot("4b-notices-4000");
        if (auto *scroll = navigator->topRoute()->findChild<QAbstractScrollArea *>()) {
            // The maximum can grow as rows are built on the way down, so it is read again in each
            // round.
            for (int i = 0; i < 3; ++i) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                testsupport::pumpEvents(200ms);
            }
        }
        shot("4c-notices-4000-scrolled");
        // The keyboard: Tab from ✕ onto the first 知道了, then to the list's end.
        QWidget *at = QApplication::focusWidget();
        // At most three Tabs, stopping once a row list has the focus, so a dialog that does not
        // let the focus through cannot hold up the tour.
        for (int i = 0; i < 3 && !qobject_cast<RowListView *>(QApplication::focusWidget()); ++i) {
            QTest::keyClick(at ? at : navigator, Qt::Key_Tab);
            at = QApplication::focusWidget();
        }
        shot("4d-notices-keyboard-first-stop");
        if (at)
            QTest::keyClick(at, Qt::Key_End);
        shot("4e-notices-keyboard-end");
        // A narrow window: the dialog narrower, its rows wrapped again at the new width.
        window.resize(400, 780);
        shot("4f-notices-narrow-window");
        // The feedback picture below is taken at the full width again.
        window.resize(1100, 780);
        closeAll();
        // The service is shared and outlives the dialog, so the made-up notices are taken out of
        // it, after the dialog showing them has closed.
        notices.notices.setValue({});
        notices.allNotices.setValue({});
    }

    toolkit::startDetached(showFeedbackDialog(page), "tour");
    testsupport::waitFor([&] { return qobject_cast<FeedbackDialog *>(navigator->topRoute()) != nullptr; });
    auto *feedback = qobject_cast<FeedbackDialog *>(navigator->topRoute());
    auto *editor = feedback->findChild<FeedbackEditor *>(QStringLiteral("feedbackEditor"));
    editor
        ->setHtml("<p><b>AI 不应手</b>：下到第 120 手时 AI 一直在思考。</p><ul><li>19 路，业余3段</li><li>自由模式切回对弈后出现</li></ul>");
    // Setting the HTML leaves the cursor at the start. textCursor() returns a copy, so the moved
    // cursor has to be set back for the picture to be pasted after the text.
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    QImage picture(240, 140, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(QColor(0xE8, 0xC8, 0x7A));
    {
        // The block ends the painter before the picture is handed on. The nine lines each way
        // close into a grid: x runs from 20 to 20 + 8 * 25 = 220, y from 10 to 10 + 8 * 15 = 130.
        QPainter p(&picture);
        p.setPen(QPen(Qt::black, 1));
        for (int i = 0; i < 9; ++i) {
            p.drawLine(20 + i * 25, 10, 20 + i * 25, 130);
            p.drawLine(20, 10 + i * 15, 220, 10 + i * 15);
        }
    }
    QMimeData clipboard;
    clipboard.setImageData(picture);
    // The mime data is a local object, so the system's clipboard is not touched; runTask waits for
    // the paste to finish while that object is still alive.
    testsupport::runTask(feedback->paste(&clipboard));
    shot("5-feedback");
    closeAll();
    return 0;
}
