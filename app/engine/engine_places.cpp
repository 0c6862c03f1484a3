/*
 * Derives the engine's candidate paths from a few base folders by joining text; nothing here
 * checks that a path exists. The lists keep the order of brewPrefixes, so index i belongs to the
 * same prefix in each of them.
 */
#include "engine/engine_places.h"

#include "toolkit/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QStringList perPrefix(const QStringList &prefixes, const QString &suffix)
{
    QStringList paths;
    for (const QString &prefix : prefixes)
        paths.append(prefix + suffix);
    return paths;
}

}  // namespace

EnginePlaces EnginePlaces::system()
{
    return {QCoreApplication::applicationDirPath(),
            toolkit::userHome(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
            {QStringLiteral("/home/linuxbrew/.linuxbrew"), QStringLiteral("/usr/local")}};
}

QString EnginePlaces::runtimeFolder() const
{
    // Resolved as text, without following links: "/opt/q/bin" gives
    // "/opt/q/share/quorvel/katago_runtime".
    return normalizePath(executableDir + QStringLiteral("/../share/quorvel/katago_runtime"));
}

QStringList EnginePlaces::enginePrograms() const
{
    return perPrefix(brewPrefixes, QStringLiteral("/bin/katago"));
}

QStringList EnginePlaces::playTemplates() const
{
    return perPrefix(brewPrefixes, QStringLiteral("/opt/katago/share/katago/configs/gtp_human5k_example.cfg"));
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
    // The added slash makes a relative path start at the root, not at the working folder: "a/./b"
    // becomes "/a/b". On an absolute path the doubled slash is collapsed.
    QString clean = QDir::cleanPath(QLatin1Char('/') + path);
    // Above the root is the root; cleanPath keeps a leading "/.." as it stands.
    while (clean == QStringLiteral("/..") || clean.startsWith(QStringLiteral("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}
