#pragma once
// The offline queue's file "pending_games.jsonl": one record per line, at most 20, oldest first.
// The line rules are pure functions; the service reads and writes the file through them.

#include <QByteArray>
#include <QStringList>

namespace pending_games {

inline constexpr int kMaxLines = 20;
// The fields a queued line carries besides the record: the game's own key (absent in lines of
// older versions) and the account it was queued under.
inline constexpr char kGameKeyField[] = "_gameKey";
inline constexpr char kOwnerField[] = "_ownerId";

// The lines that are not blank, in order.
QStringList lines(const QByteArray &content);
// The lines joined by "\n" with a final "\n".
QByteArray content(const QStringList &lines);
// The game key a line carries; empty for a line without one (or one that is no JSON object).
QString gameKeyOf(const QString &line);
// `line` queued: in place of the line of the same game when one is queued, else added last with
// the oldest dropped while more than kMaxLines remain.
QStringList queued(QStringList lines, const QString &line);
// `current` less one occurrence of each line in `taken` (the lines a flush has dealt with); lines
// queued meanwhile stay.
QStringList without(QStringList current, const QStringList &taken);

}  // namespace pending_games
