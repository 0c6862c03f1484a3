#include "services/backend/http_response_parser.h"

#include <algorithm>
#include <optional>

namespace backend {

namespace {

// Where the head ends (just past its empty line), searching from `from`; -1 while it has not.
qsizetype headEnd(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < bytes.size(); ++i) {
        if (bytes.at(i) != '\n')
            continue;
        if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < bytes.size() && bytes.at(i + 1) == '\r' && bytes.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

QByteArray withoutCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isToken(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c <= ' ' || c == ':' || c == '(' || c == ')' || c == '"' || c == '/' || c == '\x7f';
    });
}

}  // namespace

void HttpResponseParser::fail(const char *why)
{
    state_ = State::failed;
    failure_ = why;
    pending_.clear();
}

qsizetype HttpResponseParser::feed(QByteArrayView input, QByteArray &body, qsizetype room)
{
    qsizetype used = 0;
    if (state_ == State::head)
        used = feedHead(input);
    if (state_ != State::body)
        return used;
    const QByteArrayView rest = input.sliced(used);
    room = std::max<qsizetype>(room, 0);
    switch (framing_) {
    case Framing::length: {
        const qsizetype take = qsizetype(std::min<qint64>({qint64(rest.size()), qint64(room), left_}));
        body.append(rest.first(take));
        left_ -= take;
        used += take;
        if (left_ == 0)
            state_ = State::done;
        break;
    }
    case Framing::untilClose: {
        const qsizetype take = std::min(rest.size(), room);
        body.append(rest.first(take));
        used += take;
        break;
    }
    case Framing::chunked:
        used += feedChunked(rest, body, room);
        break;
    }
    return used;
}

qsizetype HttpResponseParser::feedHead(QByteArrayView input)
{
    qsizetype used = 0;
    while (state_ == State::head && used < input.size()) {
        const qsizetype had = pending_.size();
        // Never more than one byte past the longest head: enough to tell it is too long.
        const qsizetype take = std::min(input.size() - used, kMaxHead + 1 - had);
        pending_.append(input.sliced(used, take));
        const qsizetype end = headEnd(pending_, had - 2);
        if (end < 0) {
            used += take;
            if (pending_.size() > kMaxHead)
                fail("head too long");
            return used;
        }
        used += end - had;
        const QByteArray head = pending_.first(end);
        pending_.clear();
        if (!readHead(head))
            return used;
    }
    return used;
}

// The header lines after the status line, an old-style continuation joined to the value before it.
bool HttpResponseParser::readHeaderLines(const QList<QByteArray> &lines,
                                         QList<std::pair<QByteArray, QByteArray>> &headers)
{
    for (const QByteArray &raw : lines) {
        const QByteArray line = withoutCr(raw);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
            headers.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.first(colon) : QByteArray();
        if (!isToken(name)) {
            fail("a header line without a name");
            return false;
        }
        headers.append({name, line.mid(colon + 1).trimmed()});
    }
    return true;
}

// What the headers say of the body's framing: a length, and whether a coding (the last one
// chunked or not) was given. False, failed, for a length that is no length.
bool HttpResponseParser::readFraming(const QList<std::pair<QByteArray, QByteArray>> &headers,
                                     std::optional<qint64> &length, bool &chunked, bool &encoded)
{
    for (const auto &[name, value] : headers) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            encoded = true;
            chunked = value.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 given = value.toLongLong(&ok);
            const bool digits = !value.isEmpty()
                                && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!ok || !digits || (length && *length != given)) {
                fail("a length that is no length");
                return false;
            }
            length = given;
        }
    }
    return true;
}

// One head: an interim 1xx one is passed over (answers true: the head that follows counts), a
// final one sets the body's framing (answers false, as does a failure).
bool HttpResponseParser::readHead(QByteArrayView head)
{
    QList<QByteArray> lines = head.toByteArray().split('\n');
    while (!lines.isEmpty() && withoutCr(lines.last()).isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        fail("empty head");
        return false;
    }
    const QByteArray statusLine = withoutCr(lines.takeFirst());
    // "HTTP/1.1 200 OK": the version, a three-digit status, an optional reason.
    const QList<QByteArray> parts = statusLine.split(' ');
    bool number = false;
    const int status = parts.size() >= 2 && parts.at(1).size() == 3 ? parts.at(1).toInt(&number) : 0;
    if (!statusLine.startsWith("HTTP/1.") || !number || status < 100) {
        fail("not an HTTP/1 status line");
        return false;
    }
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!readHeaderLines(lines, headers))
        return false;
    if (status < 200) {
        if (status == 101) {
            fail("a protocol switch nobody asked for");
            return false;
        }
        return true;  // interim: the final head follows
    }

    // A head whose framing cannot be told is no head.
    std::optional<qint64> length;
    bool chunked = false;
    bool encoded = false;
    if (!readFraming(headers, length, chunked, encoded))
        return false;
    status_ = status;
    reason_ = parts.size() > 2 ? statusLine.mid(parts.at(0).size() + parts.at(1).size() + 2) : QByteArray();
    headers_ = std::move(headers);
    headSeen_ = true;
    state_ = State::body;

    if (headRequest_ || status_ == 204 || status_ == 304) {
        state_ = State::done;
    } else if (encoded) {
        framing_ = chunked ? Framing::chunked : Framing::untilClose;
    } else if (length) {
        framing_ = Framing::length;
        left_ = *length;
        if (left_ == 0)
            state_ = State::done;
    } else {
        framing_ = Framing::untilClose;
    }
    return false;
}

qsizetype HttpResponseParser::feedChunked(QByteArrayView input, QByteArray &body, qsizetype room)
{
    qsizetype used = 0;
    while (state_ == State::body) {
        if (chunk_ == Chunk::data) {
            const qsizetype take = qsizetype(std::min<qint64>({qint64(input.size() - used), qint64(room), left_}));
            if (take == 0)
                return used;
            body.append(input.sliced(used, take));
            room -= take;
            left_ -= take;
            used += take;
            if (left_ == 0)
                chunk_ = Chunk::dataEnd;
            continue;
        }
        // A line: a chunk's size, the line end after its data, or a trailer.
        const qsizetype newline = input.sliced(used).indexOf('\n');
        if (newline < 0) {
            pending_.append(input.sliced(used));
            if (pending_.size() > kMaxChunkLine)
                fail("a chunk line too long");
            return input.size();
        }
        const QByteArray line = withoutCr(pending_ + input.sliced(used, newline).toByteArray());
        pending_.clear();
        used += newline + 1;
        if (line.size() > kMaxChunkLine) {
            fail("a chunk line too long");
            return used;
        }
        if (!readChunkLine(line))
            return used;
    }
    return used;
}

// A line of the chunked body: the end of a chunk's data, a trailer, or a chunk's size. False,
// failed, for a line that is none of them.
bool HttpResponseParser::readChunkLine(const QByteArray &line)
{
    switch (chunk_) {
    case Chunk::dataEnd:
        if (!line.isEmpty()) {
            fail("a chunk longer than its size");
            return false;
        }
        chunk_ = Chunk::size;
        return true;
    case Chunk::trailer:
        if (line.isEmpty())
            state_ = State::done;
        return true;
    default: {
        const qsizetype extension = line.indexOf(';');
        const QByteArray digits = (extension < 0 ? line : line.first(extension)).trimmed();
        bool ok = false;
        const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
        if (!ok || size < 0 || digits.startsWith('+') || digits.startsWith('-')) {
            fail("a chunk size that is no number");
            return false;
        }
        left_ = size;
        chunk_ = size == 0 ? Chunk::trailer : Chunk::data;
        return true;
    }
    }
}

void HttpResponseParser::closed()
{
    if (state_ == State::body && framing_ == Framing::untilClose)
        state_ = State::done;
    else if (state_ != State::done)
        fail("the connection ended before the answer did");
}

}  // namespace backend
