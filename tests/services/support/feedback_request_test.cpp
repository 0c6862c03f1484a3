// The feedback requests' pure parts: the exact multipart bytes, content types, the answer test and
// the diagnostics appendix.

#include "services/support/feedback_request.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace feedback_request;

TEST(FeedbackMultipart, IsOnePartNamedFileByteForByte)
{
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    const QByteArray image("\x89PNG\r\n\x00\x01", 8);
    const QByteArray expected = QByteArray("--B1\r\n"
                                           "Content-Disposition: form-data; name=\"file\"; filename=\"paste.png\"\r\n"
                                           "Content-Type: image/png\r\n"
                                           "\r\n")
                                + image + "\r\n--B1--\r\n";
    EXPECT_EQ(multipartBody("B1", "paste.png", image), expected);
}

TEST(FeedbackMultipart, AFileNameCannotEndOrAddAHeader)
{
    // The quote would close the file name and the line break would start a new header, so both
    // must arrive percent-encoded.
    const QByteArray body = multipartBody("B", "a\"b\r\nX-Evil: 1.png", "x");
    EXPECT_TRUE(body.contains("filename=\"a%22b%0D%0AX-Evil: 1.png\"\r\n")) << body.constData();
    // Boundary, two headers, the blank line, the end of the content and the closing boundary make
    // six.
    EXPECT_EQ(body.count("\r\n"), 6);  // the part's own line ends, no more
    // Blanks and characters outside ASCII stay as they are.
    EXPECT_EQ(headerSafeFileName("截图 1.png"), "截图 1.png");
}

TEST(FeedbackMultipart, BoundaryIsFreshEachTime)
{
    const QByteArray a = newBoundary();
    EXPECT_TRUE(a.startsWith("----quorvelBoundary"));
    EXPECT_NE(a, newBoundary());
    // The fixed prefix is 19 characters long; what follows it must be decimal digits.
    for (char c : a.mid(19))
        EXPECT_TRUE(c >= '0' && c <= '9');
}

TEST(FeedbackMultipart, ContentTypeByEnding)
{
    // The ending counts in either case and needs its dot: "png" alone gets the general type, as
    // does an ending that is not known.
    const std::pair<const char *, const char *> cases[] = {
        {"a.png", "image/png"},
        {"Photo.JPEG", "image/jpeg"},
        {"x.jpg", "image/jpeg"},
        {"y.GIF", "image/gif"},
        {"z.webp", "image/webp"},
        {"scan.bmp", "application/octet-stream"},
        {"png", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(contentTypeFor(name), type) << name;
}

TEST(FeedbackAnswer, PassesOnTheRightMarksOnly)
{
    // Success needs HTTP status 200 and one of two marks, each of its exact JSON type: the number
    // 200 in "status" or the string "20000" in "code". The same values with the types swapped
    // fail. An empty message counts as none, and a body that is not JSON gives a failed answer,
    // not an exception.
    struct Case {
        int status;
        const char *body;
        bool ok;
        std::optional<QString> message;
    } cases[] = {
        {200, R"({"status":200})", true, std::nullopt},
        {200, R"({"status":500,"code":"20000"})", true, std::nullopt},
        {200, R"({"status":"200"})", false, std::nullopt},
        {200, R"({"code":20000,"message":"不对"})", false, "不对"},
        {500, R"({"status":200,"message":""})", false, std::nullopt},
        {200, "<html>", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const Answer answer = readAnswer(c.status, c.body);
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.message, c.message) << c.body;
    }
}

TEST(FeedbackBody, LeavesAnEmptyContactOut)
{
    // Whole objects are compared, so a "contact" key with an empty value would fail here.
    EXPECT_EQ(body("bug", "<p>x</p>", ""),
              QJsonDocument::fromJson(R"({"type":"bug","content":"<p>x</p>","appVersion":"1.2.2+132","platform":"macos"})")
                  .object());
    EXPECT_EQ(body("other", "c", "微信 abc").value("contact"), "微信 abc");
}

TEST(FeedbackDiagnostics, EscapesOnceAndSkipsABlankText)
{
    // A text of blanks gives no appendix, not even the heading.
    EXPECT_EQ(diagnosticsAppendix("  \n "), "");
    const QString appendix = diagnosticsAppendix("a & b <c> \"q\" &amp;\n");
    EXPECT_TRUE(appendix.startsWith("\n<hr/>\n<p><b>诊断信息（用户已同意附带）</b></p>\n<pre style=\""));
    // The "&amp;" already in the text becomes "&amp;amp;", so the page shows the log's own
    // characters. Quotes need no escape inside the element.
    EXPECT_TRUE(appendix.endsWith(">a &amp; b &lt;c&gt; \"q\" &amp;amp;\n</pre>")) << appendix.toStdString();
}
