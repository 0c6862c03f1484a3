/*
 * Splits at '\n' in one buffer that carries the unfinished tail from one feed to the next; passing
 * the cap sets a flag that only clear() lifts.
 */
#include "engine/output_lines.h"

QStringList OutputLines::feed(const QByteArray &bytes)
{
    QStringList lines;
    if (overflowed_)
        return lines;
    // The buffer holds no line break: only the new bytes are searched.
    const qsizetype scanned = buffer_.size();
    buffer_.append(bytes);
    qsizetype start = 0;
    // With "ab" held and "c\r\nd" fed, the search starts at 2, finds the break at 4 and yields
    // "abc"; "d" stays.
    for (qsizetype at = buffer_.indexOf('\n', scanned); at >= 0; at = buffer_.indexOf('\n', start)) {
        qsizetype end = at;
        if (end > start && buffer_.at(end - 1) == '\r')
            --end;
        if (end - start > cap_) {
            // Lines cut before the long one are still returned.
            overflow();
            return lines;
        }
        lines.append(QString::fromUtf8(buffer_.constData() + start, end - start));
        start = at + 1;
    }
    if (start > 0) {
        buffer_.remove(0, start);
        // A long line's room is given back once it has gone.
        if (buffer_.capacity() > (qsizetype(1) << 16) && buffer_.size() < buffer_.capacity() / 4)
            buffer_.squeeze();
    }
    if (buffer_.size() > cap_)
        overflow();
    return lines;
}

QString OutputLines::takeRest()
{
    // Empty after an overflow, which has already dropped the buffer.
    QString rest = QString::fromUtf8(buffer_);
    buffer_.clear();
    return rest;
}

void OutputLines::clear()
{
    buffer_.clear();
    overflowed_ = false;
}

void OutputLines::overflow()
{
    overflowed_ = true;
    buffer_.clear();
}
