// The shell's small services: opening links, release notes, versions, the update feed and check.

#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/desktop/url_opener.h"
#include "services/update/appcast.h"
#include "services/update/updater_service.h"
#include "services/update/version_compare.h"
#include "services/update/whats_new.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// A stand-in for the system's opener that writes each argument it gets on a line of its own.
class RecordingOpener {
public:
    // Writes the script, makes it executable and sets it as the command, so links opened from here
    // on end up in the log beside it.
    RecordingOpener()
    {
        const QString script = dir_.path() + "/opener";
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        // Arguments go through "%s", so a percent sign or a backslash in an address is written as
        // it is. Appending keeps the earlier calls.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.log\"; done\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        url_opener::setOpenCommand(script);
        log_ = script + ".log";
    }
    // The command outlasts this object, while the script goes away with dir_, so the command must
    // be put back.
    ~RecordingOpener() { url_opener::setOpenCommand("xdg-open"); }

    QStringList calls() const
    {
        QFile file(log_);
        // The script creates the log on its first call; no file means that nothing was opened.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Skipping empty parts drops the piece behind the last line feed. It would also hide an
        // empty argument.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QString log_;
};

}  // namespace

TEST(OpenExternalUrl, HandsOnlyWebAddressesToTheOpenerAsOneArgument)
{
    RecordingOpener opener;
    // Blanks, quotes, a semicolon and $(id) would be split or run by a shell. Coming back as one
    // unchanged line shows that the address travelled as a single argument.
    const QString tricky = "https://example.com/a b?q=\"x\";rm -rf ~&y=$(id)";
    EXPECT_TRUE(runTask(openExternalUrl(tricky)));
    EXPECT_TRUE(runTask(openExternalUrl("http://127.0.0.1:8080/notice")));
    // Other schemes, something that looks like an option, and an https address without a host. The
    // list of calls below also shows that none of them reached the opener.
    for (const char *refused : {"", "file:///etc/passwd", "javascript:alert(1)", "weixin://dl/x", "-h", "https://"})
        EXPECT_FALSE(runTask(openExternalUrl(refused))) << refused;
    EXPECT_EQ(opener.calls(), (QStringList{tricky, "http://127.0.0.1:8080/notice"}));
}

TEST(OpenExternalUrl, AnOpenerThatCannotStartGivesFalse)
{
    url_opener::setOpenCommand("/nonexistent/opener");
    EXPECT_FALSE(runTask(openExternalUrl("https://example.com/")));
    // No RecordingOpener restores the command in this test, so it is done by hand.
    url_opener::setOpenCommand("xdg-open");
}

TEST(VersionCompare, ComparesPartByPart)
{
    // Parts compare as numbers, so 1.10 is above 1.9. A missing part counts as 0, and so does one
    // that is not a number: "1.x.3" equals "1.0.3", and "" equals "0".
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0}, {"1.10", "1.9", 1},  {"1.2.2", "1.2.2.0", 0}, {"1.2.1", "1.2.2", -1},
        {"abc", "0.0", 0},   {"2", "1.99.99", 1}, {"1.x.3", "1.0.3", 0},   {"", "0", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the two versions must turn the sign around, and equal ones must stay 0.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(WhatsNew, DecidesWhichNotesToShow)
{
    const QStringList current = *WhatsNew::notesToShow(std::nullopt);
    ASSERT_EQ(current.size(), 4);
    EXPECT_TRUE(current.first().startsWith("AI 现在边下边算"));
    struct Case {
        std::optional<QString> lastSeen;
        bool fresh;
        bool shows;
    } cases[] = {
        {std::nullopt, true, false},  // first start of a fresh installation
        {std::nullopt, false, true},  // update from a build that never wrote the file
        {"1.2.0", false, true},      {"1.1.0", false, true},         {"1.2.1", true, true},
        {"1.2.2", false, false},     {"1.3.0", false, false},  // after a downgrade
        {"1.2.2.0", false, false},   {"not a version", false, true},
    };
    for (const Case &c : cases) {
        const auto notes = WhatsNew::decide(c.lastSeen, c.fresh);
        EXPECT_EQ(notes.has_value(), c.shows) << c.lastSeen.value_or("(none)").toStdString();
        if (notes) {
            EXPECT_EQ(*notes, current);  // only the newest version's notes, never several
        }
    }
}

TEST(WhatsNew, MarksTheVersionSeenWhateverItAnswers)
{
    testsupport::TempHome home;
    const QString path = runTask(AppPaths::file("last_seen_version"));
    private_file::write(path, "1.2.1\n  ");
    EXPECT_TRUE(runTask(WhatsNew::pendingFor()).has_value());  // trimmed, so 1.2.1 shows the notes
    EXPECT_EQ(private_file::readTrimmed(path), QString("1.2.2"));
    // The first call stored the running version as it answered, so asking again gives nothing. A
    // caller gets the notes once and must keep them.
    EXPECT_FALSE(runTask(WhatsNew::pendingFor()).has_value());
}

TEST(Appcast, ReadsItemsAndFindsTheNewestNewerRelease)
{
    // The items carry their version in both forms, as child elements and as attributes of the
    // enclosure. The newest stands in the middle, so taking the first or the last newer item would
    // give a wrong answer.
    const QByteArray feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel><title>栖岚围棋</title><link>https://www.example.com/</link>
  <item><title>1.2.0</title><sparkle:version>120</sparkle:version>
   <sparkle:shortVersionString>1.2.0</sparkle:shortVersionString>
   <link>https://www.example.com/download/1.2.0</link></item>
  <item><title>新版本 1.3.0</title><link>https://www.example.com/download/1.3.0</link>
   <enclosure url="https://cdn.example.com/q.zip" sparkle:version="140" sparkle:shortVersionString="1.3.0" length="1"/></item>
  <item><title>1.2.5</title><sparkle:version>135</sparkle:version><link>javascript:alert(1)</link></item>
 </channel></rss>)";
    // Items keep the feed's order, and one whose link is refused stays in the list with an empty
    // page.
    const auto items = parseAppcast(feed);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].version, "1.3.0");
    EXPECT_EQ(items[1].build, 140);
    EXPECT_EQ(items[1].downloadPage, "https://www.example.com/download/1.3.0");  // the page, never the file
    EXPECT_EQ(items[2].downloadPage, "");                                        // not a web page

    // With version 9.0 and build 0 there is no newer release, although the feed's builds are all
    // above 0: a build of 0 does not decide, the version does.
    struct Case {
        const char *version;
        int build;
        const char *expected;  // "" for none
    } cases[] = {{"1.2.2", 132, "1.3.0"}, {"1.3.0", 140, ""}, {"1.2.9", 0, "1.3.0"}, {"9.0", 0, ""}};
    for (const Case &c : cases) {
        const auto newer = newerRelease(items, c.version, c.build);
        EXPECT_EQ(newer ? newer->version : QString(), QString(c.expected)) << c.version;
    }
    // A feed that breaks off is an error, not an empty list, so it cannot pass for "no update".
    EXPECT_THROW(parseAppcast("<rss><channel><item>"), std::runtime_error);
}

namespace {

// Records what the service asks for and fails on demand. The methods are coroutines, so what they
// throw travels through the task to whoever awaits it.
class FakeUpdater : public AppUpdater {
public:
    QCoro::Task<> setFeedUrl(QString url) override
    {
        // Counted before the possible failure, so refused attempts show up too; feed keeps its old
        // value then.
        ++feedSets;
        if (failFeed)
            throw std::runtime_error("feed refused");
        feed = url;
        co_return;
    }
    QCoro::Task<> setScheduledCheckInterval(int seconds) override
    {
        interval = seconds;
        co_return;
    }
    QCoro::Task<> checkForUpdates(bool inBackground) override
    {
        // Noted before the throw, so a failed check still counts as asked for.
        checks.push_back(inBackground);
        if (failCheck)
            throw std::runtime_error("no answer");
        co_return;
    }
    bool failFeed = false, failCheck = false;
    // The interval starts at -1 so that a 0 set by the service can be told from none set.
    int feedSets = 0, interval = -1;
    QString feed;
    std::vector<bool> checks;
};

// The constructor's body runs once fake is built and the destructor's before it goes away, so the
// service does not keep a pointer to a dead object.
struct UpdaterFixture : ::testing::Test {
    UpdaterFixture() { UpdaterService::setUpdater(&fake); }
    ~UpdaterFixture() override { UpdaterService::setUpdater(nullptr); }
    FakeUpdater fake;
};

}  // namespace

TEST_F(UpdaterFixture, ConfiguresOnceAndChecksInEitherMode)
{
    runTask(UpdaterService::checkManually());
    runTask(UpdaterService::checkManually());
    runTask(UpdaterService::checkInBackground());
    // Three checks share one configuration, made by the first. In checks, false is a manual check
    // and true one in the background.
    EXPECT_EQ(fake.feedSets, 1);
    EXPECT_EQ(fake.interval, 0);
    EXPECT_TRUE(fake.feed.endsWith("/api/quorvel/version/appcast.xml?platform=macos"));
    EXPECT_EQ(fake.checks, (std::vector<bool>{false, false, true}));
}

// The feed moves only by its own key, and only to an address a backend may have.
TEST_F(UpdaterFixture, TheFeedIsTheConfiguredOneOnlyWhereABackendMayBe)
{
    // The build's own feed, as the test's home (no config.json) has it.
    runTask(AppConfig::load());
    // Asked for after the configuration is loaded. It is the address the refused cases below must
    // fall back to.
    const QString builtIn = UpdaterService::feedUrl();
    ASSERT_TRUE(builtIn.startsWith(QStringLiteral("https://")));
    const QString local = QStringLiteral("http://127.0.0.1:8123/api/quorvel/version/appcast.xml?platform=macos");
    struct Case {
        const char *name;
        QJsonObject config;
        QString feed;
    };
    // Plain http is accepted for this machine, but elsewhere the feed needs https. A refused
    // address gives the built-in feed without an error, and moving the backend alone leaves the
    // feed where it was.
    const Case cases[] = {
        {"nothing configured", {}, builtIn},
        {"the backend elsewhere", {{"backend_url", "http://127.0.0.1:8123"}}, builtIn},
        {"a feed on this machine", {{"update_feed_url", local}}, local},
        {"a feed over https",
         {{"update_feed_url", "https://mirror.example/appcast.xml"}},
         QStringLiteral("https://mirror.example/appcast.xml")},
        {"a feed over plain http elsewhere", {{"update_feed_url", "http://mirror.example/appcast.xml"}}, builtIn},
        {"a feed that is no address", {{"update_feed_url", "file:///etc/passwd"}}, builtIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, made before the path of config.json is asked for, so the file
        // lands in it.
        testsupport::TempHome home;
        QFile file(runTask(AppPaths::file(QStringLiteral("config.json"))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(c.config).toJson());
        file.close();
        // Both resets come after the file is written and before the check. Otherwise the earlier
        // configuration would stay in use, and fake, which lives through all the cases, would
        // still hold the previous feed.
        AppConfig::resetForTesting();
        UpdaterService::resetForTesting();
        runTask(UpdaterService::checkManually());
        EXPECT_EQ(fake.feed, c.feed);
    }
}

TEST_F(UpdaterFixture, AFailedConfigurationIsRetriedAndFailuresGoWhereTheyShould)
{
    // The first check tries the feed, fails and goes on, which makes one attempt. The second sets
    // it successfully, which makes two, and its failed check stays silent. The manual check finds
    // the feed configured and hands its failure to the caller, so the count remains 2.
    fake.failFeed = true;
    runTask(UpdaterService::checkInBackground());  // still checks, silently
    EXPECT_EQ(fake.checks, (std::vector<bool>{true}));
    fake.failFeed = false;
    fake.failCheck = true;
    runTask(UpdaterService::checkInBackground());  // swallowed
    EXPECT_THROW(runTask(UpdaterService::checkManually()), std::runtime_error);
    EXPECT_EQ(fake.feedSets, 2);  // configured again after the failure, then once
}
