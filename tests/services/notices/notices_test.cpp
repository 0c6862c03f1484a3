// Notices: reading an answer, the banner store's file forms, the banner choice with its cap and
// handled ids, the refresh throttle and the notice centre's merged list.

#include "services/notices/notices.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Feeds fixed inputs to the notice functions and compares what comes back, with neither a server
// nor a clock involved. One helper builds notices and the other reduces a list to its ids, so a
// single comparison checks both which notices are there and their order. The banner choice takes
// the notices together with a store, so a show or a handled id added between two calls changes the
// next choice. Each test builds its own values and shares nothing with the others.
QList<int> ids(const QList<Notice> &notices)
{
    QList<int> result;
    for (const Notice &notice : notices)
        result.append(notice.id);
    return result;
}

Notice notice(int id, bool banner = true, bool read = false)
{
    Notice n;
    n.id = id;
    n.showInBanner = banner;
    n.read = read;
    return n;
}

}  // namespace

TEST(NoticeAnswer, ReadsRowsAndDropsWhatIsNotANotice)
{
    // 12.0 is a whole number and passes as an id, while the text "13", the bare 7 and the numbers
    // outside an int are dropped. 2147483648 is one above the largest 32-bit int, so it has to be
    // refused rather than wrapped to a negative id.
    const auto notices = noticesFromAnswer(200, R"({"data":{"rows":[
        {"id":12.0,"title":"标题","showInBanner":true,"link":"https://a.example/x","time":"2026-03-05T10:00:00Z"},
        {"id":"13","title":"文字 id"},
        7,
        {"id":14,"title":null,"content":5,"type":null,"showInBanner":"true","read":1,"link":"","time":"昨天"},
        {"id":1e300,"title":"超出范围"},
        {"id":-3e10,"title":"超出范围"},
        {"id":2147483648,"title":"超出范围"}
    ]}})");
    ASSERT_TRUE(notices);
    ASSERT_EQ(ids(*notices), (QList<int>{12, 14}));
    const Notice &first = (*notices)[0];
    EXPECT_EQ(first.title, "标题");
    EXPECT_TRUE(first.showInBanner);
    EXPECT_EQ(first.link, "https://a.example/x");
    ASSERT_TRUE(first.time);
    EXPECT_EQ(first.time->timeSpec(), Qt::LocalTime);
    // Compared in UTC, so the result does not depend on the time zone of the machine running the
    // test.
    EXPECT_EQ(first.time->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
    const Notice &second = (*notices)[1];
    EXPECT_EQ(second.title, "");
    EXPECT_EQ(second.content, "5");
    EXPECT_EQ(second.type, "system");
    EXPECT_FALSE(second.showInBanner);  // only the boolean true counts
    EXPECT_FALSE(second.read);
    EXPECT_FALSE(second.link);  // an empty link is no link
    EXPECT_FALSE(second.time);
}

TEST(NoticeAnswer, ChangesNothingUnlessTheAnswerHoldsADataObject)
{
    EXPECT_EQ(noticesFromAnswer(200, R"({"data":{}})"), QList<Notice>{});  // no rows: an empty list
    // No value is a different answer from the empty list above. The first body is well formed, so
    // its status alone refuses it; the last shows that rows may be absent but may not be of
    // another type.
    for (const auto &[status, body] : std::vector<std::pair<int, QByteArray>>{{500, R"({"data":{"rows":[]}})"},
                                                                              {200, "not json"},
                                                                              {200, R"([1])"},
                                                                              {200, R"({"data":[]})"},
                                                                              {200, R"({"data":null})"},
                                                                              {200, R"({"data":{"rows":{}}})"}})
        EXPECT_FALSE(noticesFromAnswer(status, body)) << body.constData();
}

TEST(BannerStore, ReadsBothFormsAndWritesTheNewOne)
{
    // Handled ids are kept as text whichever way the file has them: the number 7 comes back as
    // "7".
    struct Case {
        const char *file;
        int showsOf12;
        QStringList handled;
    } cases[] = {
        {R"({"12":3})", 3, {}},  // the older form
        {R"({"shows":{"12":3},"handled":["7","9"]})", 3, {"7", "9"}},
        {R"({"shows":[],"handled":["7"]})", 0, {"7"}},  // shows not an object: no counts
        {R"({"handled":[7]})", 0, {"7"}},
        {R"({"shows":{"11":1,"12":"x","13":2}})", 0, {}},  // a bad count ends the reading
        {"[]", 0, {}},
        {"garbage", 0, {}},
    };
    for (const Case &c : cases) {
        const BannerStore store = BannerStore::parse(c.file);
        EXPECT_EQ(store.showsOf("12"), c.showsOf12) << c.file;
        EXPECT_EQ(store.handled, c.handled) << c.file;
    }

    BannerStore store;
    store.addShow("12");
    store.addShow("12");
    store.addHandled("9");
    store.addHandled("3");
    // Handling "9" again neither adds a second entry nor moves it behind "3".
    store.addHandled("9");
    // Compared as parsed objects, so spacing and key order do not matter, while the order of the
    // handled ids still does.
    const QJsonObject written = QJsonDocument::fromJson(store.content()).object();
    EXPECT_EQ(written, QJsonDocument::fromJson(R"({"shows":{"12":2},"handled":["9","3"]})").object());
    EXPECT_EQ(BannerStore::parse(store.content()).handled, (QStringList{"9", "3"}));
}

TEST(BannerChoice, SkipsHandledNonBannerAndWornOutNotices)
{
    const QList<Notice> notices{notice(1, false), notice(2), notice(3), notice(4)};
    BannerStore store;
    EXPECT_EQ(chooseBannerNotice(notices, store)->id, 2);
    store.addHandled("2");
    EXPECT_EQ(chooseBannerNotice(notices, store)->id, 3);
    // Stops one short of the limit, so the two checks that follow stand on either side of the cap.
    for (int i = 0; i < kBannerShowLimit - 1; ++i)
        store.addShow("3");
    EXPECT_EQ(chooseBannerNotice(notices, store)->id, 3);  // four shows: once more
    store.addShow("3");
    EXPECT_EQ(chooseBannerNotice(notices, store)->id, 4);  // five: never again
    store.addHandled("4");
    EXPECT_FALSE(chooseBannerNotice(notices, store));
}

TEST(NoticeRefresh, ThrottlesWithinSixtySeconds)
{
    const QDateTime last(QDate(2026, 3, 5), QTime(10, 0));
    EXPECT_TRUE(shouldRefresh(std::nullopt, last));
    EXPECT_FALSE(shouldRefresh(last, last.addSecs(59)));
    EXPECT_TRUE(shouldRefresh(last, last.addSecs(60)));
    // One millisecond short of the minute: an elapsed time rounded to whole seconds would count as
    // 60 and refresh too early.
    EXPECT_FALSE(shouldRefresh(last, last.addMSecs(59'999)));
}

TEST(NoticeCentre, ListsAnUnreadNoticeMissingFromTheFullListFirstAndOnce)
{
    const QList<Notice> unread{notice(5), notice(2)};
    EXPECT_EQ(ids(mergedNotices(unread, {})), (QList<int>{5, 2}));
    // 5 is missing from the full list and goes in front, 2 is in both and appears once, and 1
    // comes from the full list alone.
    EXPECT_EQ(ids(mergedNotices(unread, {notice(2), notice(1, true, true)})), (QList<int>{5, 2, 1}));
}
