// The manual update check from the header's about menu, through the feed updater, against the
// stand-in backend's feed.

#include "ui/game/page_fixture.h"

using namespace pagetest;

namespace {

// The version fills both the title and the short version string, since the first arg() replaces
// every %1; the build number goes to %2. So ("1.3.0", 140) gives one item titled 1.3.0 with
// sparkle:version 140.
QByteArray standinFeed(const char *version, int build)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                          "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                          "<item><title>%1</title><link>https://www.example.com/download</link>"
                          "<sparkle:shortVersionString>%1</sparkle:shortVersionString>"
                          "<sparkle:version>%2</sparkle:version></item></channel></rss>")
        .arg(QLatin1String(version))
        .arg(build)
        .toUtf8();
}

class UpdateCheckTest : public PageFixture {};

// The application's feed updater, pointed at the stand-in backend's feed instead of the built-in one.
class StandinUpdater : public AppUpdater {
public:
    // Must be set before a check runs, as checkForUpdates() hands it to the shared FeedUpdater.
    QString feed;
    QStringList configured;
    // Only records the URL it is given, so the test can compare it with the built-in one while the
    // check itself reads `feed`.
    QCoro::Task<> setFeedUrl(QString url) override
    {
        configured << url;
        co_return;
    }
    QCoro::Task<> setScheduledCheckInterval(int) override { co_return; }
    QCoro::Task<> checkForUpdates(bool inBackground) override
    {
        // Set on the shared instance before each check, so that the check reads `feed` whatever
        // URL was there before.
        co_await FeedUpdater::instance().setFeedUrl(feed);
        co_await FeedUpdater::instance().checkForUpdates(inBackground);
    }
};

}  // namespace

TEST_F(UpdateCheckTest, ManualUpdateCheckFromTheAboutMenuAgainstTheFeed)
{
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    StandinUpdater updater;
    updater.feed = backend.baseUrl() + "/api/quorvel/version/appcast.xml?platform=macos";
    UpdaterService::resetForTesting();
    UpdaterService::setUpdater(&updater);
    // ASSERT_* needs a function returning void and leaves only this lambda; the size check guards
    // the indexing below.
    auto checkFromMenu = [&] {
        QTest::mouseClick(page->headerBar()->findChild<QAbstractButton *>("headerAbout"), Qt::LeftButton);
        QMenu *menu = page->headerBar()->openMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> entries = menu->actions();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0]->text(), "关于栖岚围棋");
        EXPECT_EQ(entries[1]->text(), "检查更新");
        entries[1]->trigger();
        menu->close();
    };

    checkFromMenu();
    EXPECT_EQ(toastText(), "当前已是最新版本（v1.2.2）");
    // Exactly one entry: the built-in URL was configured once, and the later check did not add to
    // it.
    EXPECT_EQ(updater.configured, QStringList{UpdaterService::feedUrl()});

    // The path is scripted without the query string that updater.feed carries.
    backend.script("GET", "/api/quorvel/version/appcast.xml",
                   QJsonObject{{"status", 200},
                               {"contentType", "application/xml"},
                               {"body", QString::fromUtf8(standinFeed("1.3.0", 140))}});
    clearToasts();
    checkFromMenu();
    ASSERT_TRUE(dialogShown("updateAvailableDialog"));
    EXPECT_EQ(inTop<QLabel>("updateTitle")->text(), "发现新版本 1.3.0");
    // Closes the dialog, so that the route count at the end tells only of the failed check.
    navigator.pop();

    // A feed that cannot be read is told to the user, and nothing else happens.
    backend.script("GET", "/api/quorvel/version/appcast.xml",
                   QJsonObject{{"status", 200}, {"body", "<rss><channel><item>"}});
    // The reply has status 200 but its XML breaks off inside an open item, so the failure comes
    // from reading the body. Earlier toasts go first, so the text read below belongs to this
    // check.
    clearToasts();
    checkFromMenu();
    EXPECT_TRUE(toastText().startsWith("检查更新失败："));
    // Gives a late dialog 50 ms to appear before the routes are counted.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(navigator.routeCount(), 0);
    // The updater is a local of this test, so the service must let go of the pointer before it is
    // destroyed.
    UpdaterService::setUpdater(nullptr);
}
