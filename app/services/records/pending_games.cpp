#include "services/records/pending_games.h"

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

QStringList appended(QStringList lines, const QString &line)
{
    lines.append(line);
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
