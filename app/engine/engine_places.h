#pragma once
// The folders where the engine's program, networks and configurations are looked for.

#include <QStringList>

// Where the engine's files are looked for: the folder of the running executable (the bundled
// runtime lies beside it), the home folder, the application-support folder and the Homebrew
// prefixes. Tests inject their own; the application uses system().
struct EnginePlaces {
    QString executableDir;
    QString home;     // userHome()
    QString support;  // the application-support folder
    QStringList brewPrefixes;

    static EnginePlaces system();

    // executableDir + "/../share/quorvel/katago_runtime", normalised.
    QString runtimeFolder() const;
    // Per prefix, in order: the engine program, the two configuration templates, the share folder.
    QStringList enginePrograms() const;
    QStringList playTemplates() const;
    QStringList analysisTemplates() const;
    QStringList shareFolders() const;
};

// An absolute path without "." and ".." parts and without empty parts.
QString normalizePath(const QString &path);
