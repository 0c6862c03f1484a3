/*
 * Splits byte reads into lines through OutputLines and checks the lines, the unfinished rest and
 * the overflow flag. Each table case gets a fresh reader from feedAll, so nothing carries over
 * between cases. The last test instead keeps one reader across clear().
 */
#include "engine/output_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Fed {
    QStringList lines;
    bool overflowed = false;
    QString rest;
};

Fed feedAll(qsizetype cap, const std::vector<QByteArray> &reads)
{
    OutputLines reader(cap);
    Fed fed;
    for (const QByteArray &bytes : reads)
        fed.lines += reader.feed(bytes);
    // Taken before takeRest(), so the flag shows what the reads alone led to.
    fed.overflowed = reader.overflowed();
    fed.rest = reader.takeRest();
    return fed;
}

TEST(OutputLines, LinesWhateverTheReadsUpToTheCap)
{
    // Exactly the cap given to feedAll below: 24 bytes and a break still make a line, with or
    // without a return, while a 25th x overflows.
    const QByteArray atCap(24, 'x');
    struct Case {
        const char *name;
        std::vector<QByteArray> reads;
        QStringList lines;
        QString rest;
        bool overflowed = false;
    };
    // In the UTF-8 case, \xe6 and \xb3\x95 are one character's three bytes, so decoding each read
    // alone would garble it.
    const Case cases[] = {
        {"one read", {"= KataGo\n\n= 2\n"}, {"= KataGo", "", "= 2"}, ""},
        {"a line over three reads", {"info mo", "ve D4 vis", "its 7\nname"}, {"info move D4 visits 7"}, "name"},
        {"the break alone", {"= 2", "\n"}, {"= 2"}, ""},
        {"carriage returns", {"= 2\r\n\r\n"}, {"= 2", ""}, ""},
        {"a return split from its break", {"= 2\r", "\n"}, {"= 2"}, ""},
        {"UTF-8 split inside a character", {"? 非\xe6", "\xb3\x95\n"}, {"? 非法"}, ""},
        {"no break yet", {"= par", "tial"}, {}, "= partial"},
        {"at the cap", {atCap + "\n"}, {QString(24, u'x')}, ""},
        {"at the cap with a return", {atCap + "\r\n"}, {QString(24, u'x')}, ""},
        // Past the cap nothing more is read, and nothing of it is kept.
        {"past the cap in one read", {"ok\n" + atCap + "x\nlater\n"}, {"ok"}, "", true},
        {"past the cap without a break", {"xxxxxxxxxxxx", "xxxxxxxxxxxx", "x"}, {}, "", true},
        {"nothing after it", {atCap + "x", "\nmore\n"}, {}, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fed fed = feedAll(24, c.reads);
        EXPECT_EQ(fed.lines, c.lines);
        EXPECT_EQ(fed.rest, c.rest);
        EXPECT_EQ(fed.overflowed, c.overflowed);
    }
}

TEST(OutputLines, ClearStartsAfresh)
{
    OutputLines reader(4);
    reader.feed("xxxxxx");
    ASSERT_TRUE(reader.overflowed());
    reader.clear();
    EXPECT_FALSE(reader.overflowed());
    // Three characters fit the cap of 4, and none of the earlier x may precede them.
    EXPECT_EQ(reader.feed("= 2\n"), QStringList{"= 2"});
}

}  // namespace
