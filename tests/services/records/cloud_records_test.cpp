// Cloud game records: the envelope rule, the record sent, the pages and statistics read, and the
// offline queue's line rules.

#include "services/backend/api_exceptions.h"
#include "services/records/cloud_records.h"
#include "services/records/pending_games.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Checks the cloud record code on plain values, with no backend and no file: JSON text goes in,
// and records, statistics, error messages or queue lines come out. The upload test runs the other
// way, from fields to JSON. The queue functions take a list of lines and return a new one, so a
// test can feed one result into the next call. This helper turns a literal that does not parse
// into an empty object, so a typo in one shows up as missing fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(RecordEnvelope, SucceedsOnlyOnTheRightMarksAndTellsFailuresApart)
{
    // The HTTP status and the status inside the body are separate marks: a body saying 500 still
    // succeeds with the string code "20000", while HTTP 200 alone proves nothing. The error text
    // is taken from the inner data object before the outer one, and an empty or missing message
    // falls back to the text that carries the HTTP status.
    struct Case {
        int status;
        const char *body;
        const char *error;  // nullptr: success
    } cases[] = {
        {200, R"({"status":200,"data":{"id":1}})", nullptr},
        {200, R"({"status":500,"code":"20000","data":{}})", nullptr},  // the string code wins
        {200, R"({"code":20000})", "请求失败（200）"},                 // a number code does not count
        {200, R"({"status":"200"})", "请求失败（200）"},               // nor a string status
        {200, R"({"status":500})", "请求失败（200）"},
        {200, R"({"status":500,"message":"外层","data":{"message":"内层"}})", "内层"},
        {500, R"({"message":"服务器忙"})", "服务器忙"},
        {502, "<html>bad gateway</html>", "请求失败（502）"},
        {404, R"({"message":"","data":{"message":""}})", "请求失败（404）"},
    };
    for (const Case &c : cases) {
        if (!c.error) {
            EXPECT_NO_THROW(parseRecordEnvelope(c.status, c.body)) << c.body;
            continue;
        }
        // Caught by hand because the message has to be compared, which EXPECT_THROW cannot do.
        try {
            parseRecordEnvelope(c.status, c.body);
            ADD_FAILURE() << "no failure for " << c.body;
        } catch (const AuthException &error) {
            EXPECT_EQ(error.message(), QString(c.error)) << c.body;
        }
    }
    // The body claims success, yet HTTP 401 alone leads to the exception that asks for a sign-in.
    EXPECT_THROW(parseRecordEnvelope(401, R"({"status":200})"), AuthRequiredException);
    EXPECT_FALSE(parseRecordEnvelope(200, R"({"status":200,"data":null})").has_value());
}

TEST(RecordUpload, LeavesOutWhatIsAbsent)
{
    GameRecordUpload bare;
    bare.boardSize = 9;
    bare.komi = 6.0;
    bare.moveCount = 40;
    // toJson adds appVersion and platform itself, as nothing here sets them. The expected text
    // spells the version out, so it has to change along with it.
    EXPECT_EQ(bare.toJson(),
              object(R"({"boardSize":9,"komi":6.0,"moveCount":40,"appVersion":"1.2.2+132","platform":"macos"})"));

    GameRecordUpload full = bare;
    full.id = 77;
    full.humanColor = "white";
    full.aiRank = "rank_3d";
    full.aiRankLabel = "业余3段";
    full.result = "白中盘胜";
    // False here and the zero mistakes below are real values: they have to be sent, not taken for
    // absent ones.
    full.humanWon = false;
    full.blunderCount = 2;
    full.mistakeCount = 0;
    full.avgLoss = 1.25;
    full.sgf = "(;GM[1])";
    const QJsonObject json = full.toJson();
    // Five fields from the bare record plus the ten set here.
    EXPECT_EQ(json.size(), 15);
    EXPECT_EQ(json.value("id").toInteger(), 77);
    EXPECT_EQ(json.value("humanWon"), QJsonValue(false));
    // toInt gives 0 for a missing key as well, so it is the size check above that shows the zero
    // was sent.
    EXPECT_EQ(json.value("mistakeCount").toInt(), 0);
}

TEST(RecordPages, ShareVisibilityIsDecodedAtTheEdge)
{
    // An absent or null visibility reads as the owner's alone, but an unknown word does not, so a
    // record that others may be able to open is not presented as private.
    const struct {
        const char *json;
        ShareVisibility expected;
    } rows[] = {
        {R"({"id":1})", ShareVisibility::ownerOnly},
        {R"({"id":1,"visibility":null})", ShareVisibility::ownerOnly},
        {R"({"id":1,"visibility":"private"})", ShareVisibility::ownerOnly},
        {R"({"id":1,"visibility":"link"})", ShareVisibility::link},
        {R"({"id":1,"visibility":"public"})", ShareVisibility::everyone},
        {R"({"id":1,"visibility":"friends"})", ShareVisibility::link},  // unknown: shown as shared
    };
    for (const auto &row : rows)
        EXPECT_EQ(GameRecordSummary::fromJson(object(row.json)).visibility, row.expected) << row.json;
    // The round trip alone would pass if both directions used the same wrong word, so the fixed
    // texts after it pin the wire form.
    for (const ShareVisibility v : {ShareVisibility::ownerOnly, ShareVisibility::link, ShareVisibility::everyone})
        EXPECT_EQ(shareVisibilityFromWire(wireText(v)), v);
    EXPECT_EQ(wireText(ShareVisibility::ownerOnly), "private");
    EXPECT_EQ(wireText(ShareVisibility::link), "link");
    EXPECT_EQ(wireText(ShareVisibility::everyone), "public");
}

TEST(RecordPages, ReadDefaultsAndRefuseMalformedRecords)
{
    // The answer gives neither page count nor page number: the count defaults to 1 and the number
    // falls back to the 3 that was asked for.
    const GameRecordPage bare = gameRecordPageFromJson(object(R"({"content":[{"id":5}]})"), 3, 20);
    EXPECT_EQ(bare.totalPages, 1);
    EXPECT_EQ(bare.pageNumber, 3);
    ASSERT_EQ(bare.items.size(), 1);
    EXPECT_EQ(bare.items[0].boardSize, 19);
    EXPECT_EQ(bare.items[0].visibility, ShareVisibility::ownerOnly);
    EXPECT_FALSE(bare.items[0].createdAt.has_value());

    const GameRecordSummary full = GameRecordSummary::fromJson(object(
        R"({"id":9,"boardSize":13,"humanColor":"black","humanWon":true,"createdAt":"2026-03-05T08:00:00Z","visibility":"public","shareToken":"t1"})"));
    EXPECT_EQ(full.visibility, ShareVisibility::everyone);
    EXPECT_EQ(full.createdAt->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC));
    // humanWon is optional, so this checks both that it is present and that it is true.
    EXPECT_EQ(full.humanWon, true);

    // One bad record refuses the whole page instead of being skipped: here the id is missing, and
    // in the next line the entry is not an object.
    EXPECT_THROW(gameRecordPageFromJson(object(R"({"content":[{"boardSize":9}]})"), 0, 20), std::runtime_error);
    EXPECT_THROW(gameRecordPageFromJson(object(R"({"content":[1]})"), 0, 20), std::runtime_error);
    // No data at all is an empty page, not an error.
    EXPECT_TRUE(gameRecordPageFromJson(std::nullopt, 2, 20).items.isEmpty());
}

TEST(RecordPages, KeepOnlyThePageThatWasAskedFor)
{
    // A backend answering a page of 20 with 3,000 records: the first 20 are the page.
    QJsonArray records;
    for (int id = 1; id <= 3000; ++id)
        records.append(QJsonObject{{"id", id}});
    const GameRecordPage page =
        gameRecordPageFromJson(QJsonObject{{"content", records}, {"totalPages", 4}, {"pageNumber", 1}}, 1, 20);
    ASSERT_EQ(page.items.size(), 20);
    EXPECT_EQ(page.items.first().id, 1);
    EXPECT_EQ(page.items.last().id, 20);
    // Taken from the answer and not worked out again: 3000 records at 20 a page would make 150.
    EXPECT_EQ(page.totalPages, 4);
}

TEST(RecordStats, SkipDaysWithoutADateAndKeepTheOrder)
{
    // Of the four days, the one with an empty date and the one dated "x" are dropped. The other
    // two stay as they came, 2 March before 1 March, without sorting.
    const GrowthStats stats = growthStatsFromJson(object(
        R"({"total":12,"wins":7,"winRate":0.58,"series":[{"date":"2026-03-02","games":2,"wins":1},{"date":""},{"date":"x"},{"date":"2026-03-01","games":1,"avgBlunders":1.5}]})"));
    EXPECT_EQ(stats.total, 12);
    EXPECT_EQ(stats.wins, 7);
    EXPECT_DOUBLE_EQ(*stats.winRate, 0.58);
    ASSERT_EQ(stats.series.size(), 2);
    EXPECT_EQ(stats.series[0].date.date(), QDate(2026, 3, 2));
    EXPECT_EQ(stats.series[1].date.date(), QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(*stats.series[1].avgBlunders, 1.5);
    // A missing average stays empty, so it cannot be mistaken for a day with an average of zero.
    EXPECT_FALSE(stats.series[0].avgBlunders.has_value());

    const GrowthStats empty = growthStatsFromJson(std::nullopt);
    EXPECT_EQ(empty.total, 0);
    EXPECT_FALSE(empty.winRate.has_value());
}

TEST(PendingGames, KeepTwentyNewestAndOnlyWhatAFlushDidNotTake)
{
    QStringList lines;
    // One line more than fits: n=1 falls off the front and n=2 becomes the first. None of the
    // lines has a game key, so none replaces another.
    for (int i = 1; i <= 21; ++i)
        lines = pending_games::queued(lines, QString("{\"n\":%1}").arg(i));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), "{\"n\":2}");
    EXPECT_EQ(lines.last(), "{\"n\":21}");

    EXPECT_EQ(pending_games::lines("a\n\n  \nb\n"), (QStringList{"a", "b"}));
    // The last line ends with a newline too, and reading drops the empty piece after it, so
    // writing and reading match.
    EXPECT_EQ(pending_games::content({"a", "b"}), QByteArray("a\nb\n"));
    // A line queued while the flush ran (c) stays; a duplicate is taken once per send.
    EXPECT_EQ(pending_games::without({"a", "a", "b", "c"}, {"a", "b"}), (QStringList{"a", "c"}));
}

TEST(PendingGames, AGameQueuedAgainReplacesItsOwnLine)
{
    const QString old = R"({"moveCount":3,"_gameKey":"g1","_ownerId":null})";
    const QString other = R"({"moveCount":5,"_gameKey":"g2","_ownerId":null})";
    const QString earlier = R"({"moveCount":7,"_ownerId":null})";  // an older version's line: no key
    // Shares only the key g1 with the old line and differs in its other content, so a match must
    // come from the key and not from the text.
    const QString again = R"({"moveCount":4,"result":"黑棋中盘胜","_gameKey":"g1","_ownerId":null})";
    const struct {
        const char *what;
        QStringList before;
        QString line;
        QStringList after;
    } cases[] = {
        {"replaced in place", {earlier, old, other}, again, {earlier, again, other}},
        {"another game is added", {earlier, other}, again, {earlier, other, again}},
        {"a line without a key is always added", {earlier}, earlier, {earlier, earlier}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pending_games::queued(c.before, c.line), c.after) << c.what;
    EXPECT_EQ(pending_games::gameKeyOf(again), "g1");
    // An empty key matches nothing, which is why two equal lines without a key both stay in the
    // case above.
    EXPECT_EQ(pending_games::gameKeyOf(earlier), "");
    EXPECT_EQ(pending_games::gameKeyOf("not json"), "");

    // A full queue with the game in it drops nothing when the game comes again.
    QStringList full{old};
    // Starts at 1 because the old line already takes the first place, which brings the queue to
    // exactly its maximum.
    for (int i = 1; i < pending_games::kMaxLines; ++i)
        full.append(QString("{\"n\":%1}").arg(i));
    const QStringList kept = pending_games::queued(full, again);
    ASSERT_EQ(kept.size(), pending_games::kMaxLines);
    // Were the new line appended and the queue then cut to size, the old line would drop off the
    // front and this one would stand last.
    EXPECT_EQ(kept.first(), again);
}
