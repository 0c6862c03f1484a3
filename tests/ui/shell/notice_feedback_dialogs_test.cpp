// The notice centre and the feedback dialog driven offscreen against the stand-in backend: the
// notices' lists and rows, the feedback with a pasted image, a chosen file and its kept draft.

#include "services/backend/backend_request.h"
#include "services/notices/notice_service.h"
#include "support/checked_model.h"
#include "support/given_notices.h"
#include "support/navigator_dialogs.h"
#include "support/queued_work.h"
#include "toolkit/tasks.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/row_list_view.h"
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
#include <QPointer>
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

using NoticeAndFeedbackDialogs = testsupport::NavigatorDialogs;

// The dialogs' children, found by the names the dialogs give them.
FeedbackEditor *editorOf(const FeedbackDialog *dialog)
{
    return dialog->findChild<FeedbackEditor *>(QStringLiteral("feedbackEditor"));
}
RowListView *listOf(const NoticeCenterDialog *centre)
{
    return centre->findChild<RowListView *>(QStringLiteral("noticeList"));
}

}  // namespace

// Every change of the notice lists keeps the contract a Qt view relies on (Qt's model checker): the
// section's line comes and goes with the read notices, and what was measured of a notice that stays
// is kept.
TEST(NoticeListModelTest, TheModelKeepsQtsModelContract)
{
    auto notice = [](int id, bool read) {
        Notice n;
        n.id = id;
        n.title = QString("通知 %1").arg(id);
        n.read = read;
        return n;
    };
    NoticeListModel model;
    testsupport::CheckedModel checked(&model);
    const struct {
        const char *step;
        QList<Notice> unread;
        QList<Notice> read;
        QStringList rows;
    } steps[] = {
        {"two unread", {notice(1, false), notice(2, false)}, {}, {"1", "2"}},
        {"one read", {notice(2, false)}, {notice(1, true)}, {"2", "section", "1"}},
        {"both read", {}, {notice(1, true), notice(2, true)}, {"section", "1", "2"}},
        {"a new one", {notice(3, false)}, {notice(1, true), notice(2, true)}, {"3", "section", "1", "2"}},
        {"none", {}, {}, {}},
    };
    for (const auto &step : steps) {
        model.setNotices(step.unread, step.read);
        QStringList rows;
        for (int at = 0; at < model.rowCount(); ++at)
            rows << (model.row(at).section ? QStringLiteral("section") : QString::number(model.row(at).notice.id));
        EXPECT_EQ(rows, step.rows) << step.step;
        EXPECT_EQ(model.entries().size(), step.unread.size() + step.read.size()) << step.step;
        EXPECT_TRUE(checked.findings().isEmpty()) << step.step << ": " << checked.findings().join('\n').toStdString();
    }
}

TEST_F(NoticeAndFeedbackDialogs, NoticeCentreListsUnreadFirstAndMarksAllReadAfterItsDelay)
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
    EXPECT_EQ(controlsOf(listOf(centre), 0).size(), 1);
    EXPECT_EQ(controlsOf(listOf(centre), 0).first().id, NoticeRowDelegate::gotIt);
    ASSERT_EQ(controlsOf(listOf(centre), 2).size(), 1);
    EXPECT_EQ(controlsOf(listOf(centre), 2).first().id, NoticeRowDelegate::details);

    ASSERT_TRUE(waitFor([&] { return service.notices.value().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return requests("POST", "/api/quorvel/c/notices/2/read") == 1; }));
    EXPECT_TRUE(waitFor([&] { return rows->rowCount() == 3 && rows->index(0, 0).data().toString() == "读过的"; }));
}

// A backend may send thousands of notices: the centre lists them all at once, each row measured
// when the list is laid out and painted only in sight, so scrolling to the end costs no more rows
// than it shows; a change of the lists lays out again only the texts that changed, and the list
// stays where it was scrolled to.
TEST_F(NoticeAndFeedbackDialogs, NoticeCentreListsThousandsAndMeasuresOnlyWhatChanged)
{
    QList<Notice> all;
    for (int id = 1; id <= 2000; ++id) {
        Notice notice;
        notice.id = id;
        notice.title = QString("通知 %1").arg(id);
        notice.content = QString("第 %1 条消息的内容，长一些，好让它折成两行以上的文字。").arg(id).repeated(2);
        if (id % 3 == 0)
            notice.link = QString("https://a.example/%1").arg(id);
        notice.read = id > 5;
        all.append(notice);
    }
    testsupport::giveNotices(backend, all);
    auto *centre = new NoticeCenterDialog(nullptr, 60s);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    ASSERT_EQ(navigator.topRoute(), centre);
    const NoticeListModel *rows = centre->notices();
    ASSERT_TRUE(waitFor([&] { return rows->rowCount() == 2001; }));
    testsupport::drainQueuedWork();  // the list laid out
    RowListView *list = listOf(centre);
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
    testsupport::drainQueuedWork();
    const QModelIndex last = rows->index(2000, 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last))) << list->visualRect(last).y();
    EXPECT_LT(centre->rowsMeasured() - measured, 20);

    // A notice marked read changes both lists: its texts stay, so no text is laid out again but for
    // a few rows at the top, and the list is where it was.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int before = centre->rowsMeasured();
    runTask(NoticeService::instance().markRead(all.first()));  // the first unread one
    testsupport::drainQueuedWork();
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
TEST_F(NoticeAndFeedbackDialogs, NoticeTextsFromTheBackendAreShownAsPlainText)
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
    testsupport::drainQueuedWork();
    RowListView *list = listOf(centre);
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

TEST_F(NoticeAndFeedbackDialogs, NoticeCentreClosedSoonerMarksNothing)
{
    backend.control("POST", "notice", QJsonObject{{"id", 5}, {"title", "通知"}});
    runTask(NoticeService::instance().refresh());
    auto *centre = new NoticeCenterDialog(nullptr, 400ms);
    toolkit::startDetached([](toolkit::RootNavigator *nav,
                              QWidget *dialog) -> QCoro::Task<> { co_await nav->push(dialog); }(&navigator, centre),
                           "test");
    ASSERT_EQ(navigator.topRoute(), centre);
    const QPointer<NoticeCenterDialog> open(centre);
    navigator.pop();  // before its timer could run
    // Its timer stops as it closes and goes with it: once it is gone, nothing can mark the notices.
    testsupport::drainQueuedWork();
    ASSERT_FALSE(open);
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    EXPECT_EQ(NoticeService::instance().notices.value().size(), 1);
    EXPECT_EQ(requests("POST", "/api/quorvel/c/notices/5/read"), 0);
}

TEST_F(NoticeAndFeedbackDialogs, FeedbackWithAPastedImageIsSentAndTheDialogCanBeClosedWhileItWaits)
{
    toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
    ASSERT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
    auto *dialog = top<FeedbackDialog>();

    click(named<QPushButton>("feedbackSubmit"));  // nothing typed
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value(); }));
    EXPECT_EQ(*dialog->error(), "请填写反馈内容");
    EXPECT_EQ(requests("POST", "/api/quorvel/feedback"), 0);

    editorOf(dialog)->setPlainText("棋盘卡住了");
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::red);
    QMimeData clipboard;
    clipboard.setImageData(shot);
    backend.script("POST", "/api/quorvel/feedback/image",
                   {{"delayMs", 300},
                    {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"url", "/files/x.png"}}}}}});
    QTextCursor end = editorOf(dialog)->textCursor();
    end.movePosition(QTextCursor::End);
    editorOf(dialog)->setTextCursor(end);
    toolkit::startDetached(dialog->paste(&clipboard), "test");
    ASSERT_TRUE(dialog->busy());
    // While it uploads nothing else can start; leaving stays possible.
    EXPECT_FALSE(named<QPushButton>("feedbackSubmit")->isEnabled());
    EXPECT_TRUE(named<QPushButton>("feedbackCancel")->isEnabled());
    EXPECT_TRUE(named<QAbstractButton>("feedbackClose")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !dialog->busy(); }));
    const QString html = editorOf(dialog)->document()->toHtml();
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
    editorOf(top<FeedbackDialog>())->setPlainText("又卡住了");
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
TEST_F(NoticeAndFeedbackDialogs, FeedbackKeepsItsDraftUntilItIsSentOrEmptied)
{
    auto open = [&] {
        toolkit::startDetached(showFeedbackDialog(navigator.home()), "test");
        EXPECT_TRUE(waitFor([&] { return top<FeedbackDialog>() != nullptr; }));
        return top<FeedbackDialog>();
    };
    auto escape = [&](FeedbackDialog *dialog) {
        QTest::keyClick(editorOf(dialog), Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    };
    FeedbackDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    editorOf(dialog)->clear();  // a draft an earlier test in this process may have left
    named<QLineEdit>("feedbackContact")->clear();
    editorOf(dialog)->insertPlainText("棋盘卡住了");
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
    EXPECT_EQ(editorOf(dialog)->toPlainText().remove(QChar::ObjectReplacementCharacter), "棋盘卡住了");
    const QString picture = backend.baseUrl() + "/api/files/y.png";
    EXPECT_TRUE(editorOf(dialog)->document()->toHtml().contains(picture));
    EXPECT_FALSE(qvariant_cast<QImage>(editorOf(dialog)->document()->resource(QTextDocument::ImageResource,
                                                                              QUrl(picture)))
                     .isNull());
    EXPECT_EQ(named<QLineEdit>("feedbackContact")->text(), "qq 123");
    EXPECT_EQ(named<QComboBox>("feedbackType")->currentData().toString(), "feature");
    // "取消" keeps it as well.
    click(named<QPushButton>("feedbackCancel"));
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(editorOf(dialog)->toPlainText().contains("棋盘卡住了"));
    click(named<QPushButton>("feedbackSubmit"));
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 0; }));
    EXPECT_EQ(requests("POST", "/api/quorvel/feedback"), 1);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(editorOf(dialog)->toPlainText(), "");
    EXPECT_EQ(named<QLineEdit>("feedbackContact")->text(), "");

    // Written, then emptied by the player: nothing comes back.
    editorOf(dialog)->insertPlainText("算了");
    editorOf(dialog)->clear();
    escape(dialog);
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(editorOf(dialog)->toPlainText(), "");
    escape(dialog);
    EXPECT_TRUE(testsupport::waitForDetachedWork());  // the support line the dialog asked for
}

// A chosen picture is read off the UI thread under the file rules: a FIFO named .png (which an
// ordinary open waits on for ever) and a 2 GB file are refused without reading or uploading; an
// ordinary picture goes up under its own name.
TEST_F(NoticeAndFeedbackDialogs, FeedbackPicturesAreReadUnderTheFileRules)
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
    EXPECT_TRUE(editorOf(dialog)->document()->toHtml().contains(backend.baseUrl() + "/api/files/z.png"));
    // Nothing is left as a draft for the next test in this process.
    editorOf(dialog)->clear();
}
