// What an avatar value means and the profile dialog's small rules: the value's forms, the
// placeholder's one character, square pictures, birthdays and the layout's width.
#include "services/account/avatar_rules.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

TEST(AvatarRules, ValuesAndTheirForms)
{
    struct Case {
        std::optional<QString> value;
        bool image, upload, text;
        QString url;
    };
    const QString base = "http://127.0.0.1:8080";
    // A leading slash marks an upload path, which is completed with base; a leading "http" marks
    // an address used as it stands, and "httpfoo" shows that nothing more is checked. Other text
    // is a text avatar with no address, while null and empty are none of the three.
    const Case cases[] = {
        {std::nullopt, false, false, false, ""},
        {QString(""), false, false, false, ""},
        {QString("🐱"), false, false, true, ""},
        {QString("AB"), false, false, true, ""},
        {QString("/"), true, true, false, "http://127.0.0.1:8080/"},
        {QString("/api/files/a.png"), true, true, false, "http://127.0.0.1:8080/api/files/a.png"},
        {QString("httpfoo"), true, false, false, "httpfoo"},
        {QString("https://cdn.test/a.png"), true, false, false, "https://cdn.test/a.png"},
    };
    for (const Case &c : cases) {
        const std::string name = c.value ? c.value->toStdString() : "(null)";
        EXPECT_EQ(avatar_rules::isImageAvatar(c.value), c.image) << name;
        EXPECT_EQ(avatar_rules::isUploadPath(c.value), c.upload) << name;
        EXPECT_EQ(avatar_rules::isTextAvatar(c.value), c.text) << name;
        EXPECT_EQ(avatar_rules::imageUrl(c.value.value_or(""), base), c.url) << name;
    }

    const QStringList &presets = avatar_rules::presets();
    // Ends the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(presets.size(), 45);
    EXPECT_EQ(presets.first(), QString::fromUcs4(U"\U0001F431"));
    EXPECT_EQ(presets[28], QString::fromUcs4(U"\u2B50"));  // one code point, no variation selector
    EXPECT_EQ(presets.last(), QString::fromUcs4(U"\U0001F388"));
    EXPECT_TRUE(avatar_rules::presetMarked(presets[3], presets[3]));
    // Equal strings are not enough: the value must also be a text avatar, so an upload path or an
    // empty value marks nothing.
    EXPECT_FALSE(avatar_rules::presetMarked(QString("/api/x"), "/api/x"));
    EXPECT_FALSE(avatar_rules::presetMarked(QString(""), ""));
    EXPECT_FALSE(avatar_rules::presetMarked(std::nullopt, presets[0]));

    EXPECT_EQ(avatar_rules::pathFromUploadUrl(base + "/api/files/a.png", base), "/api/files/a.png");
    // An address that does not start with base is returned unchanged.
    EXPECT_EQ(avatar_rules::pathFromUploadUrl("https://cdn.test/a.png", base), "https://cdn.test/a.png");
}

TEST(AvatarRules, PlaceholderTakesOneWholeGrapheme)
{
    struct Case {
        QString nickname, placeholder;
    };
    // Blanks at the start are dropped before the first grapheme is taken. The family is five code
    // points and the flag two, so cutting after one code point would break both.
    const Case cases[] = {
        {"  小明 ", "小"},
        {"", ""},
        {"   ", ""},
        // A family emoji joined by zero-width joiners, and a flag of two regional indicators.
        {QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467 家"),
         QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {QString::fromUcs4(U"\U0001F1E8\U0001F1F3abc"), QString::fromUcs4(U"\U0001F1E8\U0001F1F3")},
        {QString::fromUcs4(U"e\u0301cole"), QString::fromUcs4(U"e\u0301")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(avatar_rules::placeholderText(c.nickname), c.placeholder);
}

TEST(AvatarRules, SquarePicturesAndDates)
{
    // A 300 x 200 picture, red left of x = 50 and right of x = 250, green between: the centred
    // square holds only green.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 200; ++y)
        for (int x = 50; x < 250; ++x)
            picture.setPixel(x, y, qRgb(0, 255, 0));
    // Holds the picture as PNG, which is lossless, so the exact colour checks below are fair.
    QByteArray jpegless;
    QBuffer buffer(&jpegless);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QImage cropped;
    ASSERT_TRUE(cropped.loadFromData(avatar_rules::centerCropSquareToPng(jpegless), "PNG"));
    EXPECT_EQ(cropped.size(), QSize(256, 256));
    // The corners matter most: a square shifted sideways would bring red in at one edge.
    for (QPoint p : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255), QPoint(128, 128)})
        EXPECT_EQ(cropped.pixelColor(p).green(), 255) << p.x() << "," << p.y();

    QImage resized;
    ASSERT_TRUE(resized.loadFromData(avatar_rules::resizeSquareToPng(jpegless), "PNG"));
    EXPECT_EQ(resized.size(), QSize(256, 256));
    // The full width of 300 is squeezed into 256, so the red strip of 50 pixels still covers about
    // 43 columns, column 0 among them.
    EXPECT_EQ(resized.pixelColor(0, 128).red(), 255);  // squeezed whole, red edge kept

    const QByteArray junk("not a picture");
    // Bytes that do not decode as a picture come back as they were, not as an empty array.
    EXPECT_EQ(avatar_rules::centerCropSquareToPng(junk), junk);
    EXPECT_EQ(avatar_rules::resizeSquareToPng(junk), junk);

    EXPECT_EQ(avatar_rules::formatBirthday(QDate(2015, 3, 5)), "2015-03-05");
    EXPECT_EQ(avatar_rules::formatBirthday(QDate(1999, 12, 31)), "1999-12-31");
    EXPECT_EQ(avatar_rules::pickerInitialDate(QString("2010-07-09")), QDate(2010, 7, 9));
    // Unreadable, empty and missing birthdays share one starting date, 1 January 2015.
    EXPECT_EQ(avatar_rules::pickerInitialDate(QString("yesterday")), QDate(2015, 1, 1));
    EXPECT_EQ(avatar_rules::pickerInitialDate(QString("")), QDate(2015, 1, 1));
    EXPECT_EQ(avatar_rules::pickerInitialDate(std::nullopt), QDate(2015, 1, 1));
    // The limit is inclusive: 700 is the smallest wide width.
    EXPECT_TRUE(avatar_rules::isWideProfileLayout(700));
    EXPECT_FALSE(avatar_rules::isWideProfileLayout(699));
}
