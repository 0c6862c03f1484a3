// Reading an HTTP/1.1 response as its bytes come: framings, interim heads, broken answers, and a
// body never handed out past the room given.
#include "services/backend/http_response_parser.h"

#include <gtest/gtest.h>

using backend::HttpResponseParser;
using State = HttpResponseParser::State;

namespace {

// What a parse came to. The status is 0 when no head was completed, and the body holds whatever
// was handed out, even if the parse failed later.
struct Outcome {
    State state;
    int status;
    QByteArray body;
};

// Feeds the bytes in pieces of `piece`, with unlimited room, then the connection's end when asked.
Outcome parse(const QByteArray &bytes, qsizetype piece, bool close, bool headRequest = false)
{
    // One parser sees all the pieces, since its state has to carry over from one feed to the next.
    HttpResponseParser parser(headRequest);
    QByteArray body;
    QByteArray unread;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        unread += bytes.mid(at, piece);
        // feed returns how many bytes it used and appends body bytes to body. What it did not use
        // stays at the front of unread and is offered again together with the next piece.
        unread.remove(0, parser.feed(unread, body, 1 << 30));
    }
    // The end of the connection completes a body that has neither length nor chunks, but fails one
    // that still owes bytes.
    if (close)
        parser.closed();
    // The status is asked for only once there is a head.
    return {parser.state(), parser.hasHead() ? parser.status() : 0, body};
}

}  // namespace

TEST(HttpResponseParser, ReadsEachFramingAndRefusesWhatIsNoHttp)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool close;  // the connection ends after the bytes
        // State::body means the parser is still waiting for more, neither done nor failed.
        State state;
        int status;
        QByteArray body;
        bool headRequest = false;
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A fault in the head leaves status 0 and no body; a fault after it keeps the status and the
    // bytes already handed out, so a caller must look at the state before using the body. With
    // chunk size 2 and the data "hello", "he" is handed out, then "l" stands where the line ending
    // must be and the parse fails.
    const Case cases[] = {
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::done, 200, "hello"},
        {"bytes past the length are not the body's", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false,
         State::done, 200, "he"},
        {"an empty body by its length", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, State::done, 404,
         ""},
        {"a length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true, State::failed, 200, "hello"},
        {"until the connection ends", "HTTP/1.1 200 OK\r\n\r\nhello", true, State::done, 200, "hello"},
        {"until an end that has not come", "HTTP/1.1 200 OK\r\n\r\nhello", false, State::body, 200, "hello"},
        {"chunks, extensions and a trailer", chunked + "5;x=y\r\nhello\r\n1\r\n!\r\n0\r\nX-T: 1\r\n\r\n", false,
         State::done, 200, "hello!"},
        {"chunk sizes in upper case, bare line feeds",
         "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\nA\n0123456789\n0\n\n", false, State::done, 200, "0123456789"},
        {"chunks override a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n"
         "2\r\nok\r\n0\r\n\r\n",
         false, State::done, 200, "ok"},
        {"a chunk longer than its size", chunked + "2\r\nhello\r\n0\r\n\r\n", false, State::failed, 200, "he"},
        {"a chunk size that is no number", chunked + "zz\r\nhello\r\n", false, State::failed, 200, ""},
        {"a negative chunk size", chunked + "-5\r\nhello\r\n", false, State::failed, 200, ""},
        {"chunks cut short", chunked + "5\r\nhel", true, State::failed, 200, "hel"},
        {"interim heads are passed over",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\n"
         "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, State::done, 201, "ok"},
        {"no body without content", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", false, State::done,
         204, ""},
        {"no body for HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", false, State::done, 200, "", true},
        {"two lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", false,
         State::failed, 0, ""},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", false, State::failed, 0,
         ""},
        {"a head line without a name", "HTTP/1.1 200 OK\r\n: nothing\r\n\r\n", false, State::failed, 0, ""},
        {"no status line", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, State::failed, 0, ""},
        {"a status that is no number", "HTTP/1.1 2x0 OK\r\n\r\n", false, State::failed, 0, ""},
        {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Le", true, State::failed, 0, ""},
        {"a protocol switch", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", false, State::failed, 0, ""},
        {"a head without end", "HTTP/1.1 200 OK\r\nX-Slow: " + QByteArray(HttpResponseParser::kMaxHead, 'a'), false,
         State::failed, 0, ""},
        {"a chunk line without end", chunked + QByteArray(HttpResponseParser::kMaxChunkLine + 1, '0'), false,
         State::failed, 200, ""},
    };
    for (const Case &c : cases) {
        // Single bytes cut every line ending, number and header name apart, sevens cut at uneven
        // places, and the last size gives everything at once. The outcome must not depend on how
        // the network splits the bytes.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            const Outcome outcome = parse(c.bytes, piece, c.close, c.headRequest);
            EXPECT_EQ(outcome.state, c.state);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(outcome.body, c.body);
        }
    }
}

// Room limits body bytes only: the head is read even with none, and framing is used up without
// counting against it.
TEST(HttpResponseParser, HandsOutNoMoreThanTheRoomAndKeepsTheHead)
{
    HttpResponseParser parser;
    const QByteArray bytes = "HTTP/1.1 200 Fine Thanks\r\nContent-Type: text/plain\r\nSet-Cookie: a\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n0\r\n\r\n";
    QByteArray body;
    // No room: the head is read, no body byte is taken.
    qsizetype used = parser.feed(bytes, body, 0);
    // The checks below read the head, so the test stops here if there is none.
    ASSERT_TRUE(parser.hasHead());
    EXPECT_EQ(parser.status(), 200);
    // The reason runs to the end of the line, inner space included.
    EXPECT_EQ(parser.reason(), "Fine Thanks");
    const QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "text/plain"},
                                                           {"Set-Cookie", "a"},
                                                           {"Transfer-Encoding", "chunked"}};
    // Headers keep the order and the letter case in which they were sent.
    EXPECT_EQ(parser.headers(), headers);
    EXPECT_TRUE(body.isEmpty());
    // Room for four at a time: the reader takes what was handed out before the next call.
    QByteArray all;
    // The six body bytes need at least two calls with room for four, such as "abcd" and then "ef".
    // The loop also ends on failure, which the state check after it catches.
    while (parser.state() == State::body) {
        QByteArray piece;
        // Each call is offered everything not yet used and a fresh, empty piece, so the room of
        // four applies to that call alone.
        const qsizetype taken = parser.feed(QByteArrayView(bytes).sliced(used), piece, 4);
        EXPECT_LE(piece.size(), 4);
        // An assertion, because a call that used nothing would be repeated with the same bytes for
        // ever.
        ASSERT_GT(taken, 0) << "no progress";
        used += taken;
        all += piece;
    }
    EXPECT_EQ(parser.state(), State::done);
    EXPECT_EQ(all, "abcdef");
    // The bytes used include the chunk sizes, line endings and closing chunk, so a finished parse
    // leaves nothing of this response behind.
    EXPECT_EQ(used, bytes.size());
}
