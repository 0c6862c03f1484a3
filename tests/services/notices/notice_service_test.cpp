// The notice service against the stand-in backend: refresh and the full list, the banner with its
// store across a restart of the service, and marking read locally and on the backend.

#include "services/config/app_paths.h"
#include "services/notices/notice_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using testsupport::runTask;
using namespace std::chrono_literals;

namespace {

// Keeps the order of the list, so the comparisons check sequence as well as membership.
QList<int> ids(const QList<Notice> &notices)
{
    QList<int> result;
    for (const Notice &notice : notices)
        result.append(notice.id);
    return result;
}

// home and backend are new for each test; service refers to the shared object behind instance().
class NoticeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.pointApplicationHere();
        // Notice 2 is the one that is not meant for the banner, so banner tests have to pass over
        // it while the lists still contain it.
        for (int id : {1, 2, 3})
            backend.control("POST", "notice",
                            QJsonObject{{"id", id}, {"title", QString("通知 %1").arg(id)}, {"showInBanner", id != 2}});
    }
    // Reads the store from disk, past the service, so the checks see what was really saved. A file
    // that cannot be opened gives an empty object, whose counts read as 0.
    QJsonObject storeFile() const
    {
        QFile file(runTask(AppPaths::file("notice_banner_shows")));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    int requestsTo(const QString &path) const
    {
        int count = 0;
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (const auto &request : backend.log())
            count += request.path == path;
        return count;
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    NoticeService &service = NoticeService::instance();
};

}  // namespace

TEST_F(NoticeServiceTest, RefreshFillsTheUnreadListAndAFailureKeepsIt)
{
    runTask(service.refresh());
    EXPECT_EQ(ids(service.notices.value()), (QList<int>{1, 2, 3}));
    const auto log = backend.log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().query, "platform=macos&build=132");
    EXPECT_FALSE(log.last().hasHeader("x-auth-token"));

    backend.script("GET", "/api/quorvel/c/notices",
                   QJsonObject{{"status", 500}, {"json", QJsonObject{{"message", "忙"}}}});
    // refresh() itself is not throttled: it sends again right after the first call. Its failure
    // neither throws nor empties the list.
    runTask(service.refresh());
    EXPECT_EQ(ids(service.notices.value()), (QList<int>{1, 2, 3}));
    runTask(service.refreshThrottled());  // within 60 s of the last: no request
    // The two refresh() calls account for both requests, so the throttled call added none.
    EXPECT_EQ(requestsTo("/api/quorvel/c/notices"), 2);
}

TEST_F(NoticeServiceTest, BannerShowsEachNoticeAtMostFiveTimesAndNeverAfterItWasHandled)
{
    runTask(service.refresh());
    runTask(service.maybeShowOnBanner());
    // The following line dereferences the banner, so an empty one must end the test here.
    ASSERT_TRUE(service.banner.value());
    EXPECT_EQ(service.banner.value()->id, 1);
    runTask(service.maybeShowOnBanner());  // one is up: nothing counted
    EXPECT_EQ(storeFile().value("shows").toObject().value("1").toInt(), 1);

    // One showing has been counted already and four more bring it to five. Dismissing is needed
    // each time, since a banner in place blocks the next choice; it does not mark the notice as
    // handled, so notice 1 comes back.
    for (int i = 0; i < 4; ++i) {
        service.dismissBanner();
        runTask(service.maybeShowOnBanner());
    }
    EXPECT_EQ(storeFile().value("shows").toObject().value("1").toInt(), 5);
    service.dismissBanner();
    runTask(service.maybeShowOnBanner());
    EXPECT_EQ(service.banner.value()->id, 3);  // 1 is worn out, 2 is not for the banner

    runTask(service.handleBanner(*service.banner.value()));
    EXPECT_FALSE(service.banner.value());
    // Handled ids are stored as strings, like the keys under shows.
    EXPECT_EQ(storeFile().value("handled").toArray(), QJsonArray{"3"});

    // A new process reads the store once and chooses nothing.
    service.resetForTesting();
    // The refreshed list holds all three notices again, but the saved store rules out 1 by its
    // five showings and 3 as handled, and 2 is not for the banner.
    runTask(service.refresh());
    runTask(service.maybeShowOnBanner());
    EXPECT_FALSE(service.banner.value());
}

TEST_F(NoticeServiceTest, CallersDuringTheFirstReadShareItAndNeverOverwriteTheStore)
{
    {
        // The inner block closes the file, which flushes it before the service reads it.
        QFile file(runTask(AppPaths::file("notice_banner_shows")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four showings leave room for exactly one more, and the foreign id 9 must survive the
        // later writes.
        file.write(R"({"shows":{"1":4},"handled":["9"]})");
    }
    // The list is set directly, so no request is needed before the banner can choose.
    service.notices.setValue({*Notice::fromJson({{"id", 1}, {"showInBanner", true}})});
    // Both start before either has read the file.
    auto handled = service.handleBanner(*Notice::fromJson({{"id", 7}}));
    auto shown = service.maybeShowOnBanner();
    runTask(std::move(handled));
    runTask(std::move(shown));
    EXPECT_EQ(service.banner.value()->id, 1);
    // Both changes must be in the file: the count went from 4 to 5 and 7 was added behind 9. Had
    // each caller worked on its own copy of the store, the later write would have dropped the
    // other's change.
    EXPECT_EQ(storeFile(), QJsonDocument::fromJson(R"({"shows":{"1":5},"handled":["9","7"]})").object());
}

TEST_F(NoticeServiceTest, MarkingReadChangesTheListsAtOnceAndTellsTheBackend)
{
    // refresh() fills the unread list and refreshAll() the full one; both are needed to see how
    // marking treats each. The banner then shows notice 1, the first in the unread list.
    runTask(service.refresh());
    runTask(service.refreshAll());
    runTask(service.maybeShowOnBanner());
    runTask(service.markRead(service.notices.value()[0]));
    // The notice leaves the unread list but stays in the full one with its read flag set.
    EXPECT_EQ(ids(service.notices.value()), (QList<int>{2, 3}));
    EXPECT_TRUE(service.allNotices.value()[0].read);
    EXPECT_FALSE(service.banner.value());  // it showed the notice just read
    EXPECT_EQ(requestsTo("/api/quorvel/c/notices/1/read"), 1);

    runTask(service.markAllRead());
    EXPECT_TRUE(service.notices.value().isEmpty());
    for (const Notice &notice : service.allNotices.value())
        EXPECT_TRUE(notice.read);
    // Notice 1 was read before, so one request for each of the two others is expected. Their order
    // is left open.
    EXPECT_EQ(requestsTo("/api/quorvel/c/notices/2/read") + requestsTo("/api/quorvel/c/notices/3/read"), 2);

    // Emptying the log separates the second markAllRead() from the requests of the first.
    backend.clearLog();
    runTask(service.markAllRead());  // nothing unread: nothing sent
    EXPECT_TRUE(backend.log().isEmpty());
    runTask(service.refreshAll());
    EXPECT_EQ(ids(service.allNotices.value()), (QList<int>{1, 2, 3}));  // the backend kept the marks
    // The unread list stays empty after asking the backend again, so it was not just cleared
    // locally.
    runTask(service.refresh());
    EXPECT_TRUE(service.notices.value().isEmpty());
}
