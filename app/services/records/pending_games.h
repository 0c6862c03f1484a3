#pragma once
// The offline queue's file "pending_games.jsonl": one record per line, at most 20, oldest first.
// The line rules are pure functions; the service reads and writes the file through them.

#include <QByteArray>
#include <QStringList>

namespace pending_games {

inline constexpr int kMaxLines = 20;

// The lines that are not blank, in order.
QStringList lines(const QByteArray &content);
// The lines joined by "\n" with a final "\n".
QByteArray content(const QStringList &lines);
// The line added last, the oldest dropped while more than kMaxLines remain.
QStringList appended(QStringList lines, const QString &line);
// `current` less one occurrence of each line in `taken` (the lines a flush has dealt with); lines
// queued meanwhile stay.
QStringList without(QStringList current, const QStringList &taken);

}  // namespace pending_games
