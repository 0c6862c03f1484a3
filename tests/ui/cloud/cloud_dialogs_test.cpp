// The cloud dialogs driven offscreen against the stand-in backend: the history (paging, opening
// for review, deleting, sharing), the growth report (loading, error, retry), the notice centre and
// the feedback dialog with a pasted image, a chosen file and its kept draft.

#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/overlay.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_history_list.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/growth_charts.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/row_list_view.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/notice_center_dialog.h"
#include "ui/shell/notice_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::runTask;
using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

const QString kGames = "/api/quorvel/c/games";

struct CloudDialogs : ::testing::Test {
    CloudDialogs()
    {
        backend.pointApplicationHere();
        runTask(AuthService::instance().logout());
        backend.addAccount("player@example.com", "secret1");
        navigator.resize(1000, 760);
        navigator.setHome(new QWidget);
        navigator.show();
    }
    ~CloudDialogs() override
    {
        while (navigator.pop()) {}
        runTask(AuthService::instance().logout());
    }

    void signIn() { runTask(AuthService::instance().login("player@example.com", "secret1")); }
    qint64 upload(int moves, std::optional<bool> won = std::nullopt)
    {
        GameRecordUpload record;
        record.boardSize = 19;
        record.moveCount = moves;
        record.humanColor = moves % 2 ? "white" : "black";
        record.aiRankLabel = "业余3段";
        record.humanWon = won;
        record.sgf = QString("(;GM[1]SZ[19]C[%1])").arg(moves);
        return *runTask(GameRecordService::instance().upload(record));
    }
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(navigator.topRoute());
    }
    template <typename T>
    T *named(const char *name) const
    {
        return navigator.topRoute() ? navigator.topRoute()->findChild<T *>(name) : nullptr;
    }
    QString toastText() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                return entry->property("message").toString();
        return {};
    }
    int requests(const QString &method, const QString &path) const
    {
        int count = 0;
        for (const auto &request : backend.log())
            count += request.method == method && request.path == path;
        return count;
    }
    void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks what a list's row paints as its control `id` (the row's own tap, one of its buttons).
    void clickRow(RowListView *list, int row, int id)
    {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        for (const RowControl &control : controlsOf(list, row)) {
            if (control.id == id) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(index).topLeft() + control.rect.center());
                return;
            }
        }
        ADD_FAILURE() << "row " << row << " has no control " << id;
    }
    static QList<RowControl> controlsOf(RowListView *list, int row)
    {
        const auto *delegate = static_cast<RowListDelegate *>(list->itemDelegate());
        return delegate->controls(list->model()->index(row, 0), list->viewport()->width());
    }
    // Presses Tab (or Shift+Tab) where the focus is.
    void tab(bool forward = true)
    {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &navigator, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
};

}  // namespace

TEST_F(CloudDialogs, HistoryPagesOpensAndDeletesWithoutSkippingARecord)
{
    signIn();
    for (int moves = 100; moves < 122; ++moves)  // 22 records: two pages, newest first
        upload(moves);
    std::optional<GameHistoryPick> pick;
    QList<qint64> deleted;
    bool done = false;
    toolkit::startDetached(
        [](QWidget *at, std::optional<GameHistoryPick> &out, QList<qint64> &gone, bool &finished) -> QCoro::Task<> {
            out = co_await showGameHistoryDialog(at, [&gone](qint64 id) { gone.append(id); });
            finished = true;
        }(navigator.home(), pick, deleted, done),
        "test");
    ASSERT_TRUE(waitFor([&] { return top<GameHistoryDialog>() && !top<GameHistoryDialog>()->loading(); }));
    auto *history = top<GameHistoryDialog>();
    EXPECT_EQ(history->items().size(), 20);
    EXPECT_EQ(history->items().first().moveCount, 121);

    // Delete the newest record after confirming: the backend's pages move up by one.
    const qint64 newest = history->items().first().id;
    clickRow(history->list(), 0, GameHistoryRowDelegate::remove);
    ASSERT_TRUE(waitFor([&] { return named<QPushButton>("confirmOk") != nullptr; }));
    click(named<QPushButton>("confirmOk"));
    ASSERT_TRUE(waitFor([&] { return history->items().size() == 19; }));
    EXPECT_EQ(deleted, QList<qint64>{newest});
    EXPECT_TRUE(waitFor([&] { return toastText() == "已删除"; }));

    // "加载更多" twice quickly: one request. The deletion moved record 101 onto page 0; asking for
    // page 1 would skip it, so it comes first, and page 1 (record 100) after it.
    backend.clearLog();
    auto *more = history->findChild<QPushButton *>("historyMore");
    ASSERT_NE(more, nullptr);
    click(more);
    click(more);
    ASSERT_TRUE(waitFor([&] { return history->items().size() == 20; }));
    testsupport::pumpEvents(100ms);
    EXPECT_EQ(requests("GET", kGames), 1);
    EXPECT_EQ(history->items().last().moveCount, 101);
    ASSERT_TRUE(more->isVisible());
    click(more);
    ASSERT_TRUE(waitFor([&] { return history->items().size() == 21; }));
    EXPECT_EQ(history->items().last().moveCount, 100);
    EXPECT_FALSE(more->isVisible());

    // A tap on a row opens it for review.
    const auto target = history->items()[2];
    clickRow(history->list(), 2, GameHistoryRowDelegate::open);
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->id, target.id);
    EXPECT_EQ(pick->sgf, QString("(;GM[1]SZ[19]C[%1])").arg(*target.moveCount));
    EXPECT_EQ(pick->humanColor, target.humanColor);
}

// A backend may answer a page of 20 with thousands of records: the dialog keeps the 20 it asked
// for. A further page adds its rows under the ones listed, which stay where the list was scrolled
// to; and the dialog holds no widget per row, so a long history costs its records only.
TEST_F(CloudDialogs, HistoryKeepsThePageItAskedForAndAddsAPageUnderTheRows)
{
    signIn();
    const auto pageOf = [](int firstId, int pageNumber) {
        QJsonArray records;
        for (int id = firstId; id < firstId + 3000; ++id)
            records.append(QJsonObject{{"id", id}, {"boardSize", 19}, {"humanColor", "black"}, {"moveCount", 100}});
        return QJsonObject{{"status", 200},
                           {"data", QJsonObject{{"content", records}, {"totalPages", 3}, {"pageNumber", pageNumber}}}};
    };
    backend.script("GET", kGames, {{"json", pageOf(1, 0)}});
    toolkit::startDetached([](QWidget *at)
                               -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(navigator.home()),
                           "test");
    ASSERT_TRUE(waitFor([&] { return top<GameHistoryDialog>() && !top<GameHistoryDialog>()->loading(); }));
    auto *history = top<GameHistoryDialog>();
    ASSERT_EQ(history->items().size(), 20);
    EXPECT_EQ(history->items().last().id, 20);
    RowListView *list = history->list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 21);  // the records and "加载更多" under them
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "19 路 100 手");
    testsupport::pumpEvents(50ms);
    const qsizetype widgets = history->findChildren<QWidget *>().size();
    list->verticalScrollBar()->setValue(300);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    backend.script("GET", kGames, {{"json", pageOf(21, 1)}});
    click(history->findChild<QPushButton *>("historyMore"));
    ASSERT_TRUE(waitFor([&] { return history->items().size() == 40; }));
    testsupport::pumpEvents(50ms);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 20);
    EXPECT_EQ(inserted.first().at(2).toInt(), 39);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(history->findChildren<QWidget *>().size(), widgets);

    // "加载更多" follows the last row's 删除 with Tab, and Shift+Tab goes back to it.
    auto *more = history->findChild<QPushButton *>("historyMore");
    navigator.activateWindow();
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }));
    more->setFocus(Qt::TabFocusReason);
    tab(false);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->stopRow().row(), 39);
    EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::remove);
    tab();
    EXPECT_TRUE(more->hasFocus());
}

TEST(GameHistoryRowTest, TheResultStandsOnTheRowsMiddle)
{
    // A row of two lines: "胜" or "负" is centred on the whole row, not on its first line.
    for (bool won : {true, false}) {
        GameRecordSummary s;
        s.humanColor = QStringLiteral("black");
        s.aiRankLabel = QStringLiteral("业余3段");
        s.humanWon = won;
        s.moveCount = 120;
        s.blunderCount = 2;
        s.mistakeCount = 5;
        s.createdAt = QDateTime(QDate(2026, 3, 1), QTime(20, 15));
        GameHistoryModel model;
        model.setRecords({s});
        RowListView list(new GameHistoryRowDelegate);
        list.setModel(&model);
        list.resize(420, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        const QModelIndex row = model.index(0, 0);
        EXPECT_EQ(row.data().toString(), won ? "19 路 vs 业余3段 胜 2026-03-01 20:15 120 手 恶手 2 失误 3"
                                             : "19 路 vs 业余3段 负 2026-03-01 20:15 120 手 恶手 2 失误 3");
        // The result's ink lies between the texts and the share button.
        const QList<RowControl> controls =
            static_cast<RowListDelegate *>(list.itemDelegate())->controls(row, list.viewport()->width());
        ASSERT_EQ(controls.size(), 3);
        const QRect rowRect = list.visualRect(row);
        const QImage shot = list.viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QColor background = shot.pixelColor(QPoint(rowRect.width() / 2, 2) * ratio);
        int top = rowRect.bottom();
        int bottom = rowRect.top();
        for (int x = controls[1].rect.left() - 24; x < controls[1].rect.left() - 2; ++x) {
            for (int y = rowRect.top(); y <= rowRect.bottom(); ++y) {
                if (shot.pixelColor(QPoint(x, y) * ratio) != background) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_LT(top, bottom) << "no result drawn";
        EXPECT_NEAR((top + bottom) / 2.0, rowRect.center().y(), 2) << won;
    }
}

// The keyboard reaches every row: the row is a stop with the focus ring, Enter or Space opens it as
// a click does, and its 分享 and 删除 follow it with Tab.
TEST_F(CloudDialogs, HistoryRowIsOpenedByTheKeyboard)
{
    focus_ring::install();
    signIn();
    const qint64 id = upload(90);
    navigator.activateWindow();
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Kept by the dialog's waiter too: a check failing half-way leaves it nothing dangling.
        struct Answer {
            std::optional<GameHistoryPick> pick;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        toolkit::startDetached(
            [](QWidget *at, std::shared_ptr<Answer> out) -> QCoro::Task<> {
                out->pick = co_await showGameHistoryDialog(at, {});
                out->done = true;
            }(navigator.home(), answer),
            "test");
        ASSERT_TRUE(waitFor([&] { return top<GameHistoryDialog>() && !top<GameHistoryDialog>()->loading(); }));
        RowListView *list = top<GameHistoryDialog>()->list();
        // ✕, then the row, with a ring round it.
        tab();
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "historyClose");
        tab();
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->stopRow().row(), 0);
        EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::open);
        EXPECT_EQ(focus_ring::ringedControl(), list);
        const QRect row = list->visualRect(list->model()->index(0, 0)).translated(list->viewport()->pos());
        const QImage shot = navigator.grab().toImage();
        const QColor accent = theme::color(theme::Role::accent);
        const QPoint beside = list->mapTo(&navigator, QPoint(row.left() - 3, row.center().y()));
        const QColor seen = shot.pixelColor(beside * shot.devicePixelRatio());
        EXPECT_LT(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green())
                      + std::abs(seen.blue() - accent.blue()),
                  90)
            << seen.name().toStdString();
        // 分享 and 删除 follow; past them Tab leaves the list, and Shift+Tab comes back.
        tab();
        EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::share);
        tab();
        EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::remove);
        if (key == Qt::Key_Return) {
            // 删除 by the keyboard asks first, as a click does.
            QTest::keyClick(list, Qt::Key_Space);
            ASSERT_TRUE(waitFor([&] { return named<QPushButton>("confirmCancel") != nullptr; }));
            click(named<QPushButton>("confirmCancel"));
            ASSERT_TRUE(waitFor([&] { return top<GameHistoryDialog>() != nullptr; }));
            ASSERT_TRUE(waitFor([&] { return list->hasFocus(); }));
        }
        tab();
        EXPECT_FALSE(list->hasFocus());
        tab(false);
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::remove);
        tab(false);
        tab(false);
        EXPECT_EQ(list->stopControl(), GameHistoryRowDelegate::open);

        QTest::keyClick(list, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_TRUE(waitFor([&] { return answer->done; })) << key;
        ASSERT_TRUE(answer->pick.has_value()) << key;
        EXPECT_EQ(answer->pick->id, id);
        EXPECT_EQ(answer->pick->sgf, "(;GM[1]SZ[19]C[90])");
    }
}

TEST_F(CloudDialogs, HistoryWithoutSignInAsksForALoginFirstAndAnExpiredOneClosesIt)
{
    // No sign-in dialog is registered and nobody is signed in: nothing opens.
    std::optional<GameHistoryPick> pick = runTask(showGameHistoryDialog(navigator.home(), {}));
    EXPECT_FALSE(pick);
    EXPECT_EQ(navigator.routeCount(), 0);

    signIn();
    backend.script("GET", kGames, {{"status", 401}, {"json", QJsonObject{{"message", "过期"}}}});
    toolkit::startDetached([](QWidget *at)
                               -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(navigator.home()),
                           "test");
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 1; }));
    EXPECT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    EXPECT_FALSE(AuthService::instance().isLoggedIn());
}

TEST_F(CloudDialogs, ShareSwitchesTheLinkOnAndOffAndKeepsAnEditedNote)
{
    signIn();
    const qint64 id = upload(80, true);
    const GameRecordSummary record = runTask(GameRecordService::instance().list(0)).items.first();
    std::optional<bool> changed;
    toolkit::startDetached([](QWidget *at, GameRecordSummary r, std::optional<bool> &out)
                               -> QCoro::Task<> { out = co_await showGameShareDialog(at, r); }(navigator.home(), record,
                                                                                               changed),
                           "test");
    ASSERT_TRUE(waitFor([&] { return top<GameShareDialog>() != nullptr; }));
    auto *share = top<GameShareDialog>();
    EXPECT_FALSE(share->shared());
    EXPECT_FALSE(named<QPlainTextEdit>("shareNote")->isEnabled());

    // By keyboard, with the application's keyboard rules: Space on the switch turns the link on and
    // the focus stays on the switch while the card changes; Tab goes on to the note and on from it
    // without typing into it.
    theme::installLook();
    auto *toggle = named<QAbstractButton>("shareSwitch");
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return share->shared(); }));
    EXPECT_TRUE(toggle->hasFocus());
    QTest::keyClick(toggle, Qt::Key_Tab);
    auto *note = named<QPlainTextEdit>("shareNote");
    ASSERT_TRUE(note->hasFocus());
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_FALSE(note->hasFocus());
    EXPECT_EQ(note->toPlainText(), "");
    const QString firstLink = *share->shareUrl();
    EXPECT_TRUE(firstLink.contains("/g/"));
    EXPECT_EQ(named<QLabel>("shareSwitchLine")->text(), "拿到链接的人能看这局，不需要登录");

    click(named<QAbstractButton>("shareSwitch"));  // off: the link goes
    ASSERT_TRUE(waitFor([&] { return !share->shared(); }));
    EXPECT_EQ(backend.log().last().query, "visibility=private&note=");

    click(named<QAbstractButton>("shareSwitch"));  // on again
    ASSERT_TRUE(waitFor([&] { return share->shared(); }));
    named<QPlainTextEdit>("shareNote")->setPlainText("  妙手 在此  ");
    backend.clearLog();
    click(named<QPushButton>("shareDone"));  // the edited note is saved before closing
    ASSERT_TRUE(waitFor([&] { return changed.has_value(); }));
    EXPECT_TRUE(*changed);
    ASSERT_EQ(backend.log().size(), 1);
    EXPECT_EQ(backend.log().last().query, "visibility=link&note=妙手+在此");  // trimmed, a space as "+"
    EXPECT_EQ(runTask(GameRecordService::instance().list(0)).items.first().note, "妙手 在此");
    (void)id;
}

TEST_F(CloudDialogs, ShareChangeIsReportedWhenClosedBesideTheDialog)
{
    signIn();
    upload(60);
    const GameRecordSummary record = runTask(GameRecordService::instance().list(0)).items.first();
    std::optional<bool> changed;
    toolkit::startDetached([](QWidget *at, GameRecordSummary r, std::optional<bool> &out)
                               -> QCoro::Task<> { out = co_await showGameShareDialog(at, r); }(navigator.home(), record,
                                                                                               changed),
                           "test");
    ASSERT_TRUE(waitFor([&] { return top<GameShareDialog>() != nullptr; }));
    click(named<QAbstractButton>("shareSwitch"));
    ASSERT_TRUE(waitFor([&] { return top<GameShareDialog>()->shared(); }));
    navigator.pop();
    ASSERT_TRUE(waitFor([&] { return changed.has_value(); }));
    EXPECT_TRUE(*changed);
}

TEST_F(CloudDialogs, GrowthReportLoadsShowsAnErrorAndRetries)
{
    signIn();
    upload(100, true);
    upload(101, false);
    backend.script("GET", kGames + "/stats", {{"status", 500}, {"json", QJsonObject{{"message", "统计服务暂不可用"}}}});
    toolkit::startDetached(showGrowthReportDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<GrowthReportDialog>() && !top<GrowthReportDialog>()->loading(); }));
    auto *report = top<GrowthReportDialog>();
    EXPECT_EQ(report->error(), "统计服务暂不可用");
    EXPECT_EQ(named<QLabel>("growthError")->text(), "统计服务暂不可用");

    click(named<QPushButton>("growthRetry"));
    ASSERT_TRUE(waitFor([&] { return !report->loading() && !report->error(); }));
    QStringList figures;
    for (QLabel *value : report->findChildren<QLabel *>("growthStatValue"))
        figures << value->text();
    EXPECT_EQ(figures, (QStringList{"2", "1", "50%"}));
    EXPECT_EQ(report->findChildren<TrendChart *>().size(), 2);
    EXPECT_EQ(report->findChildren<WeeklyBarChart *>().size(), 1);
}

TEST_F(CloudDialogs, GrowthReportWithoutGamesOnlyExplains)
{
    signIn();
    const QJsonObject data{{"total", 0}, {"series", QJsonArray{QJsonObject{{"date", "2026-03-02"}, {"games", 1}}}}};
    backend.script("GET", kGames + "/stats", {{"json", QJsonObject{{"status", 200}, {"data", data}}}});
    toolkit::startDetached(showGrowthReportDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<GrowthReportDialog>() && !top<GrowthReportDialog>()->loading(); }));
    EXPECT_NE(named<QLabel>("growthEmpty"), nullptr);
    EXPECT_TRUE(top<GrowthReportDialog>()->findChildren<TrendChart *>().isEmpty());
}

TEST_F(CloudDialogs, NoticeCentreListsUnreadFirstAndMarksAllReadAfterItsDelay)
{
    for (int id : {1, 2})
        backend.control("POST", "notice",
                        QJsonObject{{"id", id},
                                    {"title", QString("通知 %1").arg(id)},
                                    {"link", id == 1 ? "https://a.example/1" : "mailto:x@example.com"}});
    NoticeService &service = NoticeService::instance();
    runTask(service.refresh());
    runTask(service.markRead(service.notices.value().first()));  // 1 is read now
    runTask(service.refreshAll());
    ASSERT_EQ(service.allNotices.value().size(), 2);
    // The centre's own fetch of the full list fails, so no late answer can cross the marking.
    backend.script("GET", "/api/quorvel/c/notices", {{"status", 500}, {"json", QJsonObject{}}});
    auto *centre = new NoticeCenterDialog(nullptr, 300ms);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    const NoticeListModel *rows = centre->notices();
    ASSERT_TRUE(waitFor([&] { return rows->entries().size() == 2; }));
    QList<int> order;
    for (const Notice &notice : rows->entries())
        order.append(notice.id);
    EXPECT_EQ(order, (QList<int>{2, 1}));
    // 2, the section's line, 1.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_TRUE(rows->row(1).section);
    EXPECT_EQ(rows->index(1, 0).data().toString(), "以下是读过的");
    // The unread notice has "知道了"; a mail link is shown as a code but not opened from here.
    EXPECT_EQ(controlsOf(centre->list(), 0).size(), 1);
    EXPECT_EQ(controlsOf(centre->list(), 0).first().id, NoticeRowDelegate::gotIt);
    ASSERT_EQ(controlsOf(centre->list(), 2).size(), 1);
    EXPECT_EQ(controlsOf(centre->list(), 2).first().id, NoticeRowDelegate::details);

    ASSERT_TRUE(waitFor([&] { return service.notices.value().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return requests("POST", "/api/quorvel/c/notices/2/read") == 1; }));
    EXPECT_TRUE(waitFor([&] { return rows->rowCount() == 3 && rows->index(0, 0).data().toString() == "读过的"; }));
}

// A backend may send thousands of notices: the centre lists them all at once, each row measured
// when the list is laid out and painted only in sight, so scrolling to the end costs no more rows
// than it shows; a change of the lists lays out again only the texts that changed, and the list
// stays where it was scrolled to.
TEST_F(CloudDialogs, NoticeCentreListsThousandsAndMeasuresOnlyWhatChanged)
{
    QList<Notice> all;
    QList<Notice> unread;
    for (int id = 1; id <= 2000; ++id) {
        Notice notice;
        notice.id = id;
        notice.title = QString("通知 %1").arg(id);
        notice.content = QString("第 %1 条消息的内容，长一些，好让它折成两行以上的文字。").arg(id).repeated(2);
        if (id % 3 == 0)
            notice.link = QString("https://a.example/%1").arg(id);
        notice.read = id > 5;
        all.append(notice);
        if (!notice.read)
            unread.append(notice);
    }
    NoticeService &service = NoticeService::instance();
    service.notices.setValue(unread);
    service.allNotices.setValue(all);
    // The centre's own fetch of the full list fails: the lists stay as set here.
    backend.script("GET", "/api/quorvel/c/notices", {{"status", 500}, {"json", QJsonObject{}}});
    auto *centre = new NoticeCenterDialog(nullptr, 60s);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    ASSERT_EQ(navigator.topRoute(), centre);
    testsupport::pumpEvents(100ms);
    const NoticeListModel *rows = centre->notices();
    RowListView *list = centre->list();
    // Every notice, unread first in the backend's order, the section's line after the fifth.
    ASSERT_EQ(rows->rowCount(), 2001);
    for (int at : {0, 4})
        EXPECT_EQ(rows->row(at).notice.id, at + 1);
    EXPECT_TRUE(rows->row(5).section);
    EXPECT_EQ(rows->row(2000).notice.id, 2000);
    // No widget stands for a notice.
    EXPECT_LT(centre->findChildren<QWidget *>().size(), 30);

    // Scrolled to the end in one step: the last notice is in sight, and the rows passed on the way
    // were not laid out again (a few at the top may be, for the dialog's height).
    const int measured = centre->rowsMeasured();
    EXPECT_GE(measured, 2000);
    EXPECT_LT(measured, 2100);  // each notice once: the long list has its scroll bar from the start
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    testsupport::pumpEvents(100ms);
    const QModelIndex last = rows->index(2000, 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last))) << list->visualRect(last).y();
    EXPECT_LT(centre->rowsMeasured() - measured, 20);

    // A notice marked read changes both lists: its texts stay, so no text is laid out again but for
    // a few rows at the top, and the list is where it was.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int before = centre->rowsMeasured();
    runTask(service.markRead(unread.first()));
    testsupport::pumpEvents(100ms);
    EXPECT_EQ(rows->row(0).notice.id, 2);
    EXPECT_TRUE(rows->row(4).section);
    EXPECT_EQ(rows->row(5).notice.id, 1);
    EXPECT_LT(centre->rowsMeasured() - before, 20);
    EXPECT_EQ(bar->value(), scrolled);
    navigator.pop();
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

// What the backend sends is shown as the characters it is: markup is no markup (no picture loaded,
// nothing made bold), its tags stand in the row as text.
TEST_F(CloudDialogs, NoticeTextsFromTheBackendAreShownAsPlainText)
{
    const QString content = "<img src=\"/dev/zero\"><b>粗体</b>";
    backend.control("POST", "notice", QJsonObject{{"id", 7}, {"title", "<i>标题</i>"}, {"content", content}});
    runTask(NoticeService::instance().refresh());
    backend.script("GET", "/api/quorvel/c/notices", {{"status", 500}, {"json", QJsonObject{}}});
    auto *centre = new NoticeCenterDialog(nullptr, 60s);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    ASSERT_TRUE(waitFor([&] { return centre->notices()->rowCount() == 1; }));
    EXPECT_EQ(centre->notices()->index(0, 0).data().toString(), "<i>标题</i>\n" + content);
    // The content's line is as wide as its characters, tags and all.
    testsupport::pumpEvents(50ms);
    RowListView *list = centre->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QImage shot = list->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QColor background = shot.pixelColor(QPoint(row.right() - 1, row.bottom() - 1) * ratio);
    int inkRight = 0;
    // Above the row's buttons: the title's and the content's lines.
    for (int y = row.top(); y <= row.bottom() - 45; ++y)
        for (int x = 0; x < row.width(); ++x)
            if (shot.pixelColor(QPoint(x, y) * ratio) != background)
                inkRight = std::max(inkRight, x);
    const QFontMetrics small(theme::font(QApplication::font(), 13));
    EXPECT_GT(inkRight, small.horizontalAdvance("<img src=\"/dev/zero\">"));
    navigator.pop();
    // The centre's refresh of the full list outlives it: it ends before the test does.
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

TEST_F(CloudDialogs, NoticeCentreClosedSoonerMarksNothing)
{
    backend.control("POST", "notice", QJsonObject{{"id", 5}, {"title", "通知"}});
    runTask(NoticeService::instance().refresh());
    auto *centre = new NoticeCenterDialog(nullptr, 400ms);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    ASSERT_EQ(navigator.topRoute(), centre);
    navigator.pop();  // before its timer could run
    testsupport::pumpEvents(600ms);
    EXPECT_EQ(NoticeService::instance().notices.value().size(), 1);
    EXPECT_EQ(requests("POST", "/api/quorvel/c/notices/5/read"), 0);
}

TEST_F(CloudDialogs, FeedbackWithAPastedImageIsSentAndTheDialogCanBeClosedWhileItWaits)
{
    toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
    auto *dialog = top<FeedbackDialog>();

    click(named<QPushButton>("feedbackSubmit"));  // nothing typed
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value(); }));
    EXPECT_EQ(*dialog->error(), "请填写反馈内容");
    EXPECT_EQ(requests("POST", "/api/quorvel/feedback"), 0);

    dialog->editor()->setPlainText("棋盘卡住了");
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::red);
    QMimeData clipboard;
    clipboard.setImageData(shot);
    backend.script("POST", "/api/quorvel/feedback/image",
                   {{"delayMs", 300},
                    {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"url", "/files/x.png"}}}}}});
    QTextCursor end = dialog->editor()->textCursor();
    end.movePosition(QTextCursor::End);
    dialog->editor()->setTextCursor(end);
    toolkit::startDetached(dialog->paste(&clipboard), "test");
    ASSERT_TRUE(dialog->busy());
    // While it uploads nothing else can start; leaving stays possible.
    EXPECT_FALSE(named<QPushButton>("feedbackSubmit")->isEnabled());
    EXPECT_TRUE(named<QPushButton>("feedbackCancel")->isEnabled());
    EXPECT_TRUE(named<QAbstractButton>("feedbackClose")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !dialog->busy(); }));
    const QString html = dialog->editor()->document()->toHtml();
    EXPECT_TRUE(html.contains(backend.baseUrl() + "/api/files/x.png"));
    const auto upload = backend.log().last();
    EXPECT_TRUE(upload.rawBody.contains("filename=\"paste.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG"));

    named<QLineEdit>("feedbackContact")->setText("  qq 123  ");
    click(named<QPushButton>("feedbackSubmit"));
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    QJsonObject sent;
    for (const auto &request : backend.log())
        if (request.path == "/api/quorvel/feedback")
            sent = request.json();
    EXPECT_EQ(sent.value("type"), "bug");
    EXPECT_EQ(sent.value("contact"), "qq 123");
    const QString content = sent.value("content").toString();
    EXPECT_TRUE(content.startsWith("<p>棋盘卡住了<img src=\"" + backend.baseUrl() + "/api/files/x.png\"/></p>"))
        << content.toStdString();
    EXPECT_TRUE(content.contains("诊断信息（用户已同意附带）"));
    EXPECT_TRUE(waitFor([&] { return toastText() == "反馈已提交，谢谢"; }));

    // Against a server that takes the feedback and stays silent, the player leaves at once (and
    // the request itself ends by its limits, cut short here).
    backend::Limits caps;
    caps.idle = 300ms;
    caps.whole = 1s;
    const backend::ScopedLimitCaps capped(caps);
    backend.script("POST", "/api/quorvel/feedback", {{"silentAfterHead", true}});
    toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
    top<FeedbackDialog>()->editor()->setPlainText("又卡住了");
    click(named<QPushButton>("feedbackSubmit"));
    ASSERT_TRUE(waitFor([&] { return top<FeedbackDialog>() && top<FeedbackDialog>()->busy(); }));
    click(named<QAbstractButton>("feedbackClose"));
    EXPECT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }, std::chrono::seconds(2)));
    // The request still ends by its whole limit, and its late answer goes nowhere (nothing is left
    // waiting when the test ends).
    EXPECT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_EQ(navigator.routeCount(), 0);
}

// Written and closed unsent, by a stray Esc or otherwise, the feedback opens again as it was, the
// pasted picture too; sent, it is gone; emptied, nothing is kept.
TEST_F(CloudDialogs, FeedbackKeepsItsDraftUntilItIsSentOrEmptied)
{
    auto open = [&] {
        toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
        EXPECT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
        return top<FeedbackDialog>();
    };
    auto escape = [&](FeedbackDialog *dialog) {
        QTest::keyClick(dialog->editor(), Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    };
    FeedbackDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->editor()->clear();  // a draft an earlier test in this process may have left
    named<QLineEdit>("feedbackContact")->clear();
    dialog->editor()->insertPlainText("棋盘卡住了");
    backend.script("POST", "/api/quorvel/feedback/image",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"url", "/files/y.png"}}}}}});
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    QMimeData clipboard;
    clipboard.setImageData(shot);
    runTask(dialog->paste(&clipboard));
    named<QLineEdit>("feedbackContact")->setText("qq 123");
    named<QComboBox>("feedbackType")->setCurrentIndex(1);
    escape(dialog);

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->editor()->toPlainText().remove(QChar::ObjectReplacementCharacter), "棋盘卡住了");
    const QString picture = backend.baseUrl() + "/api/files/y.png";
    EXPECT_TRUE(dialog->editor()->document()->toHtml().contains(picture));
    EXPECT_FALSE(qvariant_cast<QImage>(dialog->editor()->document()->resource(QTextDocument::ImageResource,
                                                                              QUrl(picture)))
                     .isNull());
    EXPECT_EQ(named<QLineEdit>("feedbackContact")->text(), "qq 123");
    EXPECT_EQ(named<QComboBox>("feedbackType")->currentData().toString(), "feature");
    // "取消" keeps it as well.
    click(named<QPushButton>("feedbackCancel"));
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->editor()->toPlainText().contains("棋盘卡住了"));
    click(named<QPushButton>("feedbackSubmit"));
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    EXPECT_EQ(requests("POST", "/api/quorvel/feedback"), 1);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->editor()->toPlainText(), "");
    EXPECT_EQ(named<QLineEdit>("feedbackContact")->text(), "");

    // Written, then emptied by the player: nothing comes back.
    dialog->editor()->insertPlainText("算了");
    dialog->editor()->clear();
    escape(dialog);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->editor()->toPlainText(), "");
    escape(dialog);
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the support line the dialog asked for
}

// A chosen picture is read off the UI thread under the file rules: a FIFO named .png (which an
// ordinary open waits on for ever) and a 2 GB file are refused without reading or uploading; an
// ordinary picture goes up under its own name.
TEST_F(CloudDialogs, FeedbackPicturesAreReadUnderTheFileRules)
{
    const QString fifo = home.root() + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = home.root() + "/huge.png";
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(2) << 30));  // sparse: no disk space taken
    }
    const QString small = home.root() + "/board.png";
    QImage shot(20, 20, QImage::Format_RGB32);
    shot.fill(Qt::green);
    ASSERT_TRUE(shot.save(small, "PNG"));

    // Should the FIFO be opened the old way, a writer that comes and goes lets that open end (with
    // nothing read), so that the test fails instead of hanging.
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop) {
            const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    backend.script("POST", "/api/quorvel/feedback/image",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"url", "/files/z.png"}}}}}});
    toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
    auto *dialog = top<FeedbackDialog>();
    struct Case {
        QString path;
        QString toast;
        int uploads;  // image uploads after it
    };
    const Case cases[] = {
        {fifo, "", 0},
        {small, "", 1},
        {huge, "图片上传失败：图片太大（超过 10 MB），请换一张小一些的图片", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialog->chooseImageFile = [path = c.path](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return path; };
        runTask(dialog->insertImage());
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(requests("POST", "/api/quorvel/feedback/image"), c.uploads);
    }
    stop = true;
    writer.join();
    const auto upload = backend.log().last();
    EXPECT_TRUE(upload.rawBody.contains("filename=\"board.png\""));
    EXPECT_TRUE(dialog->editor()->document()->toHtml().contains(backend.baseUrl() + "/api/files/z.png"));
    // Nothing is left as a draft for the next test in this process.
    dialog->editor()->clear();
}
