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
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/growth_charts.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/notice_center_dialog.h"

#include <QAbstractButton>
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
    click(history->findChildren<QAbstractButton *>("historyDelete").first());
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
    QTest::mouseClick(history->findChildren<GameHistoryTile *>()[2], Qt::LeftButton, {}, QPoint(120, 10));
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->id, target.id);
    EXPECT_EQ(pick->sgf, QString("(;GM[1]SZ[19]C[%1])").arg(*target.moveCount));
    EXPECT_EQ(pick->humanColor, target.humanColor);
}

// A backend may answer a page of 20 with thousands of records: the dialog keeps the 20 it asked
// for, and a further page adds its rows under the ones built before, which stay.
TEST_F(CloudDialogs, HistoryKeepsThePageItAskedForAndBuildsEachRowOnce)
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
    const QList<GameHistoryTile *> firstRows = history->findChildren<GameHistoryTile *>();
    EXPECT_EQ(firstRows.size(), 20);

    backend.script("GET", kGames, {{"json", pageOf(21, 1)}});
    click(history->findChild<QPushButton *>("historyMore"));
    ASSERT_TRUE(waitFor([&] { return history->items().size() == 40; }));
    testsupport::pumpEvents(50ms);
    const QList<GameHistoryTile *> rows = history->findChildren<GameHistoryTile *>();
    ASSERT_EQ(rows.size(), 40);
    for (GameHistoryTile *row : firstRows)
        EXPECT_TRUE(rows.contains(row));
}

TEST(GameHistoryTileTest, TheResultStandsOnTheTilesMiddle)
{
    // A tile of two lines: "胜" or "负" is centred on the whole tile, not on its first line.
    for (bool won : {true, false}) {
        GameRecordSummary s;
        s.humanColor = QStringLiteral("black");
        s.aiRankLabel = QStringLiteral("业余3段");
        s.humanWon = won;
        s.moveCount = 120;
        s.blunderCount = 2;
        s.mistakeCount = 5;
        s.createdAt = QDateTime(QDate(2026, 3, 1), QTime(20, 15));
        GameHistoryTile tile(
            s, {}, [] {}, [] {});
        tile.resize(420, tile.sizeHint().height());
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        auto *result = tile.findChild<QLabel *>("historyResult");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->text(), won ? "胜" : "负");
        EXPECT_NEAR(result->geometry().center().y(), tile.rect().center().y(), 2) << won;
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
    ASSERT_TRUE(waitFor([&] { return centre->findChildren<QWidget *>("noticeBody").size() == 2; }));
    const auto bodies = centre->findChildren<QWidget *>("noticeBody");
    QList<int> order;
    for (QWidget *body : bodies)
        order.append(body->property("noticeId").toInt());
    EXPECT_EQ(order, (QList<int>{2, 1}));
    EXPECT_EQ(centre->findChild<QLabel *>("noticeReadSection")->text(), "以下是读过的");
    // A mail link is shown as a code but not opened from here.
    EXPECT_EQ(centre->findChildren<QPushButton *>("noticeDetails").size(), 1);

    ASSERT_TRUE(waitFor([&] { return service.notices.value().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return requests("POST", "/api/quorvel/c/notices/2/read") == 1; }));
    EXPECT_TRUE(waitFor([&] {
        return centre->findChild<QLabel *>("noticeReadSection")
               && centre->findChild<QLabel *>("noticeReadSection")->text() == "读过的";
    }));
}

// A backend may send thousands of notices: the centre builds a batch of rows at a time, the next
// one as the list is scrolled to its end, and a change of the lists builds the rows once.
TEST_F(CloudDialogs, NoticeCentreBuildsItsRowsABatchAtATime)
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
    const auto shownIds = [&] {
        QList<int> ids;
        for (QWidget *body : centre->findChildren<QWidget *>("noticeBody"))
            ids.append(body->property("noticeId").toInt());
        return ids;
    };
    const auto firstIds = [](int n) {
        QList<int> ids;
        for (int id = 1; id <= n; ++id)
            ids.append(id);
        return ids;
    };
    const int batch = NoticeCenterDialog::kRowsPerBatch;
    const int opened = int(shownIds().size());
    EXPECT_GE(opened, batch);
    EXPECT_LE(opened, 2 * batch);
    EXPECT_EQ(shownIds(), firstIds(opened));  // unread first, in the backend's order
    EXPECT_NE(centre->findChild<QLabel *>("noticeReadSection"), nullptr);

    // Scrolled to the end of what is built: the next batch, in order.
    QScrollArea *scroll = centre->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    testsupport::pumpEvents(100ms);
    const int scrolled = int(shownIds().size());
    EXPECT_GT(scrolled, opened);
    EXPECT_LE(scrolled, opened + 2 * batch);
    EXPECT_EQ(shownIds(), firstIds(scrolled));

    // A notice marked read changes both lists: the rows are built once, as many as were shown.
    int made = 0;
    struct CountRows : QObject {
        int *made;
        explicit CountRows(int *m) : made(m) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ChildAdded
                && static_cast<QChildEvent *>(event)->child()->objectName() == "noticeBody")
                ++*made;
            return false;
        }
    } counter(&made);
    scroll->widget()->installEventFilter(&counter);
    runTask(service.markRead(unread.first()));
    testsupport::pumpEvents(100ms);
    EXPECT_EQ(made, scrolled);
    EXPECT_EQ(shownIds().size(), scrolled);
    EXPECT_EQ(shownIds().first(), 2);
    navigator.pop();
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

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
    ASSERT_TRUE(waitFor([&] { return centre->findChildren<QWidget *>("noticeBody").size() == 1; }));
    int shown = 0;
    for (QLabel *label : centre->findChildren<QLabel *>()) {
        if (label->text() != content && label->text() != "<i>标题</i>")
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_EQ(shown, 2);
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
