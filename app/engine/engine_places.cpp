#include "engine/engine_places.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

QStringList perPrefix(const QStringList &prefixes, const QString &suffix)
{
    QStringList paths;
    for (const QString &prefix : prefixes)
        paths.append(prefix + suffix);
    return paths;
}

} // namespace

EnginePlaces EnginePlaces::system()
{
    return {QCoreApplication::applicationDirPath(), qEnvironmentVariable("HOME"),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
            {QStringLiteral("/home/linuxbrew/.linuxbrew"), QStringLiteral("/usr/local")}};
}

QString EnginePlaces::runtimeFolder() const
{
    return normalizePath(executableDir + QStringLiteral("/../share/quorvel/katago_runtime"));
}

QStringList EnginePlaces::enginePrograms() const
{
    return perPrefix(brewPrefixes, QStringLiteral("/bin/katago"));
}

QStringList EnginePlaces::playTemplates() const
{
    return perPrefix(brewPrefixes,
                     QStringLiteral("/opt/katago/share/katago/configs/gtp_human5k_example.cfg"));
}

QStringList EnginePlaces::analysisTemplates() const
{
    return perPrefix(brewPrefixes, QStringLiteral("/opt/katago/share/katago/configs/gtp_example.cfg"));
}

QStringList EnginePlaces::shareFolders() const
{
    return perPrefix(brewPrefixes, QStringLiteral("/opt/katago/share/katago"));
}

QString normalizePath(const QString &path)
{
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != QStringLiteral(".")) {
            parts.append(part);
        }
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}
