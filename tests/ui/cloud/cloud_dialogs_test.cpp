// The cloud dialogs driven offscreen against the stand-in backend: the history (paging, opening
// for review, deleting, sharing, an expired login), the growth report (loading, error, retry).

#include "services/account/auth_service.h"
#include "services/records/game_record_service.h"
#include "support/checked_model.h"
#include "support/navigator_dialogs.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_history_list.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/growth_charts.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/row_list_view.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using testsupport::runTask;
using testsupport::waitFor;
using namespace std::chrono_literals;

namespace {

const QString kGames = "/api/quorvel/c/games";

struct CloudDialogs : testsupport::NavigatorDialogs {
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

// Every change of the history's rows keeps the contract a Qt view relies on (Qt's model checker):
// records loaded, more appended above "加载更多", one deleted, "加载更多" shown and taken away.
TEST(GameHistoryRowTest, TheModelKeepsQtsModelContract)
{
    auto summary = [](qint64 id) {
        GameRecordSummary s;
        s.id = id;
        s.humanColor = QStringLiteral("black");
        s.moveCount = int(id);
        return s;
    };
    GameHistoryModel model;
    testsupport::CheckedModel checked(&model);
    const struct {
        const char *step;
        std::function<void()> change;
        QList<qint64> ids;
        bool more;
    } steps[] = {
        {"loaded",
         [&] {
             model.setRecords({summary(1), summary(2)});
         },
         {1, 2},
         false},
        {"more shown", [&] { model.setHasMore(true); }, {1, 2}, true},
        {"appended",
         [&] {
             model.append({summary(3), summary(4)});
         },
         {1, 2, 3, 4},
         true},
        {"appended nothing", [&] { model.append({}); }, {1, 2, 3, 4}, true},
        {"one deleted", [&] { model.removeRecord(2); }, {1, 3, 4}, true},
        {"an unknown one deleted", [&] { model.removeRecord(9); }, {1, 3, 4}, true},
        {"more shown again", [&] { model.setHasMore(true); }, {1, 3, 4}, true},
        {"more taken away", [&] { model.setHasMore(false); }, {1, 3, 4}, false},
        {"the last deleted", [&] { model.removeRecord(4); }, {1, 3}, false},
        {"emptied", [&] { model.setRecords({}); }, {}, false},
        {"more on an empty list", [&] { model.setHasMore(true); }, {}, true},
    };
    for (const auto &step : steps) {
        step.change();
        QList<qint64> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            if (const GameRecordSummary *record = model.record(model.index(row)))
                ids << record->id;
        EXPECT_EQ(ids, step.ids) << step.step;
        EXPECT_EQ(model.rowCount(), step.ids.size() + (step.more ? 1 : 0)) << step.step;
        EXPECT_EQ(model.moreRow().isValid(), step.more) << step.step;
        EXPECT_TRUE(checked.findings().isEmpty()) << step.step << ": " << checked.findings().join('\n').toStdString();
    }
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
        // It opens on ✕, its first control; then the row, with a ring round it.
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

TEST_F(CloudDialogs, HistoryWithoutSignInAsksForALoginFirst)
{
    // Nobody is signed in: the login dialog comes first, with the history's hint; closed without
    // a sign-in, no history opens.
    std::optional<std::optional<GameHistoryPick>> pick;
    toolkit::startDetached([](QWidget *at, std::optional<std::optional<GameHistoryPick>> &out)
                               -> QCoro::Task<> { out = co_await showGameHistoryDialog(at, {}); }(navigator.home(),
                                                                                                  pick),
                           "test");
    ASSERT_TRUE(waitFor([&] { return top<LoginDialog>() != nullptr; }));
    EXPECT_EQ(named<QLabel>("loginHint")->text(), "登录后即可查看云端对局历史");
    navigator.pop();
    ASSERT_TRUE(waitFor([&] { return pick.has_value(); }));
    EXPECT_FALSE(*pick);
    EXPECT_EQ(navigator.routeCount(), 0);
}

// Each request of the history and its share dialog meets an expired login with its step's own
// answer: the first page closes the history for the sign-in; a further page, opening a record and
// the share switch show the message as any other failure, with the step's prefix; deleting opens
// the sign-in over the history, which stays.
TEST_F(CloudDialogs, AnExpiredLoginIsAnsweredByItsStep)
{
    using Step = std::function<void(CloudDialogs &, GameHistoryDialog &)>;
    const QString expiredText = "未登录或登录已过期，请先登录";
    const struct Row {
        const char *step;
        QString method;
        std::function<QString(qint64 id)> path;
        Step act;  // none: the first page meets it
        bool historyStays;
        QString loginHint;  // empty: no sign-in opens
        QString toast;      // empty: none
        int routes;         // shown once the step has answered
    } rows[] = {
        {"first page", "GET", [](qint64) { return kGames; }, {}, false, "登录后即可查看云端对局历史", "", 1},
        {"加载更多", "GET", [](qint64) { return kGames; },
         [](CloudDialogs &, GameHistoryDialog &history) { toolkit::startDetached(history.loadMore(), "test"); }, true,
         "", "加载失败：" + expiredText, 1},
        {"open", "GET", [](qint64 id) { return kGames + "/" + QString::number(id); },
         [](CloudDialogs &, GameHistoryDialog &history) {
             toolkit::startDetached(history.open(history.items().first()), "test");
         },
         true, "", "打开失败：" + expiredText, 1},
        {"delete", "DELETE", [](qint64 id) { return kGames + "/" + QString::number(id); },
         [](CloudDialogs &t, GameHistoryDialog &history) {
             toolkit::startDetached(history.remove(history.items().first()), "test");
             ASSERT_TRUE(waitFor([&] { return t.named<QPushButton>("confirmOk") != nullptr; }));
             t.click(t.named<QPushButton>("confirmOk"));
         },
         true, "登录已过期，重新登录后即可管理云端棋谱", "", 2},
        {"share", "POST", [](qint64 id) { return kGames + "/" + QString::number(id) + "/visibility"; },
         [](CloudDialogs &t, GameHistoryDialog &history) {
             toolkit::startDetached(history.share(history.items().first()), "test");
             ASSERT_TRUE(waitFor([&] { return t.top<GameShareDialog>() != nullptr; }));
             t.click(t.named<QAbstractButton>("shareSwitch"));
         },
         true, "", expiredText, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        signIn();
        qint64 newest = 0;
        for (int moves = 100; moves < 121; ++moves)  // 21 records: a further page to load
            newest = upload(moves);
        const QJsonObject expired{{"status", 401}, {"json", QJsonObject{{"message", "过期"}}}};
        if (!row.act)
            backend.script(row.method, row.path(newest), expired);
        toolkit::startDetached([](QWidget *at)
                                   -> QCoro::Task<> { co_await showGameHistoryDialog(at, {}); }(navigator.home()),
                               "test");
        QPointer<GameHistoryDialog> history;
        if (row.act) {
            ASSERT_TRUE(waitFor([&] { return top<GameHistoryDialog>() && !top<GameHistoryDialog>()->loading(); }));
            history = top<GameHistoryDialog>();
            ASSERT_EQ(history->items().first().id, newest);
            backend.script(row.method, row.path(newest), expired);
            row.act(*this, *history);
        }
        ASSERT_TRUE(waitFor([&] { return top<LoginDialog>() != nullptr || !toastText().isEmpty(); }));
        EXPECT_EQ(navigator.routeCount(), row.routes);
        EXPECT_EQ(!history.isNull(), row.historyStays);
        if (row.loginHint.isEmpty()) {
            EXPECT_EQ(top<LoginDialog>(), nullptr);
        } else {
            ASSERT_NE(top<LoginDialog>(), nullptr);
            EXPECT_EQ(named<QLabel>("loginHint")->text(), row.loginHint);
        }
        EXPECT_EQ(toastText(), row.toast);
        EXPECT_FALSE(AuthService::instance().isLoggedIn());  // the backend's 401 signed the user out
        while (navigator.pop()) {}
        clearToasts();
        ASSERT_TRUE(testsupport::waitForDetachedWork());
    }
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
