#pragma once

#include "engine/engine_places.h"
#include "temp_home.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/go_engine.h"
#include "run_task.h"

// A private world for one engine test: a temporary HOME with its XDG folders, an application-support folder and
// two fake Homebrew prefixes inside a temporary folder, so no test touches the real home,
// /usr/local or a real network. Environment changes are undone when it goes away.
class EngineSandbox {
public:
    EngineSandbox();

    QString root() const { return home_.root(); }
    QString home() const { return home_.home(); }
    QString support() const { return root() + QStringLiteral("/support"); }
    QString executableDir() const { return root() + QStringLiteral("/app/bin"); }
    QString runtime() const { return root() + QStringLiteral("/app/share/quorvel/katago_runtime"); }
    QStringList brewPrefixes() const { return {root() + QStringLiteral("/brew1"), root() + QStringLiteral("/brew2")}; }
    EnginePlaces places() const;

    // The bundled runtime: the stand-in as "katago", the play template, placeholder networks.
    void layRuntime(bool withTemplate = true) const;
    // Places the stand-in at `path` (a symbolic link), creating folders.
    void placeEngine(const QString &path) const;
    // Writes a placeholder network (never a real one) at `path`.
    void placeModel(const QString &path) const;
    void writeFile(const QString &path, const QByteArray &content) const;

    // Sets an environment variable for this test's child processes; undone at the end.
    void setEnv(const char *name, const QString &value) { home_.set(name, value); }
    void unsetEnv(const char *name) { home_.unset(name); }

    static QString standinPath();
    static QString readFile(const QString &path);

private:
    testsupport::TempHome home_;
};

// Engine processes (program "katago") that are children of this test process and still alive.
int liveEngineChildren();
// Their process ids.
QList<qint64> engineChildPids();

// Engine processes (program "katago"), children of any process, whose command line holds `text`.
int liveEnginesUsing(const QString &text);

// The entries of a transcript without their time stamps.
QStringList transcriptEntries(const QString &path);
// Only the commands written (">> " entries), without the ">> ".
QStringList transcriptCommands(const QString &path);

// The message of the GoEngineException a task ends with, or "(no failure)".
template <typename T>
QString engineFailureOf(QCoro::Task<T> task)
{
    try {
        testsupport::runTask(std::move(task));
    } catch (const GoEngineException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}
