#pragma once
// Cuts a child process's output into lines as it arrives. Every byte is looked at once, however
// the output is split into reads, and a line longer than the cap ends the reading instead of
// growing without bound.

#include <QByteArray>
#include <QStringList>

class OutputLines {
public:
    explicit OutputLines(qsizetype cap) : cap_(cap) {}

    // Appends the bytes and answers the lines they complete, each without its line break (and a
    // "\r" before it). Once a line has passed the cap, the reader answers nothing more and keeps
    // nothing.
    QStringList feed(const QByteArray &bytes);
    bool overflowed() const { return overflowed_; }
    // The last line, which has no line break yet; the reader is empty afterwards.
    QString takeRest();
    void clear();
    qsizetype cap() const { return cap_; }

private:
    void overflow();

    QByteArray buffer_;  // the unfinished line: it holds no line break
    qsizetype cap_;
    bool overflowed_ = false;
};
