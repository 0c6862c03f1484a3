#pragma once
// Reading an HTTP/1.1 response as its bytes arrive: the status line and headers, then the body as
// its framing says (a length, chunks, or up to the connection's end). Pure: it takes bytes and
// hands out body bytes, never more than the room it is given, so the reader decides how much is
// held at once.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace backend {

class HttpResponseParser {
public:
    enum class State { head, body, done, failed };

    // A response to HEAD has no body whatever its headers say.
    explicit HttpResponseParser(bool headRequest = false) : headRequest_(headRequest) {}

    // Takes what it can of `input`: the head up to its end, then body bytes (their framing
    // removed) appended to `body`, at most `room` of them. Answers how many bytes of `input` it
    // used; the rest is for a later call, once there is room. Nothing is taken once done or failed.
    qsizetype feed(QByteArrayView input, QByteArray &body, qsizetype room);
    // The connection ended: a body that runs to the connection's end is done; anything else not
    // done has broken off (failed).
    void closed();

    State state() const { return state_; }
    // The final head (not an interim 1xx) has been read.
    bool hasHead() const { return headSeen_; }
    int status() const { return status_; }
    const QByteArray &reason() const { return reason_; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return headers_; }
    // Why it failed, for the log.
    const char *failure() const { return failure_; }

    // The longest head and the longest chunk-size line taken: a peer that sends more is no HTTP server.
    static constexpr qsizetype kMaxHead = 64 * 1024;
    static constexpr qsizetype kMaxChunkLine = 1024;

private:
    enum class Framing { length, chunked, untilClose };
    enum class Chunk { size, data, dataEnd, trailer };

    qsizetype feedHead(QByteArrayView input);
    bool readHead(QByteArrayView head);
    bool readHeaderLines(const QList<QByteArray> &lines, QList<std::pair<QByteArray, QByteArray>> &headers);
    bool readFraming(const QList<std::pair<QByteArray, QByteArray>> &headers, std::optional<qint64> &length,
                     bool &chunked, bool &encoded);
    bool readChunkLine(const QByteArray &line);
    qsizetype feedChunked(QByteArrayView input, QByteArray &body, qsizetype room);
    void fail(const char *why);

    bool headRequest_;
    State state_ = State::head;
    bool headSeen_ = false;
    QByteArray pending_;  // an unfinished head or chunk line
    int status_ = 0;
    QByteArray reason_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    Framing framing_ = Framing::untilClose;
    qint64 left_ = 0;  // of the body (length) or of the chunk
    Chunk chunk_ = Chunk::size;
    const char *failure_ = "";
};

}  // namespace backend
