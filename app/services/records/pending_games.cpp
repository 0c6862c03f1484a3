/*
 * Holds the line rules of the offline queue as plain functions: content is split into lines,
 * changed by queued or without, and joined again.
 */
#include "services/records/pending_games.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pending_games {

QStringList lines(const QByteArray &content)
{
    QStringList result;
    for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            result.append(line);
    return result;
}

QByteArray content(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString gameKeyOf(const QString &line)
{
    // Text that fails to parse yields an empty object, so it ends as "no key" without an error.
    const QJsonValue key = QJsonDocument::fromJson(line.toUtf8()).object().value(QLatin1String(kGameKeyField));
    return key.isString() ? key.toString() : QString();
}

QStringList queued(QStringList lines, const QString &line)
{
    // A line without a key never replaces another; it is appended even when an equal line is
    // present.
    if (const QString key = gameKeyOf(line); !key.isEmpty()) {
        for (QString &present : lines) {
            if (gameKeyOf(present) == key) {
                present = line;
                return lines;
            }
        }
    }
    lines.append(line);
    // With 20 lines present, the new one makes 21 and the first is dropped.
    while (lines.size() > kMaxLines)
        lines.removeFirst();
    return lines;
}

QStringList without(QStringList current, const QStringList &taken)
{
    for (const QString &line : taken)
        current.removeOne(line);
    return current;
}

}  // namespace pending_games
