/*
 * Points the process environment at folders inside a temporary directory for as long as a TempHome
 * object lives. The constructor, set() and unset() all pass through remember(), which notes a
 * variable's old state before its first change, and the destructor puts those states back.
 */
#pragma once
// Test-only: a temporary HOME and XDG folders for one test, the previous values restored after.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

class TempHome {
public:
    TempHome()
    {
        const QString root = dir_.path();
        set("HOME", root + "/home");
        set("XDG_DATA_HOME", root + "/data");
        set("XDG_CONFIG_HOME", root + "/config");
        set("XDG_CACHE_HOME", root + "/cache");
        set("XDG_RUNTIME_DIR", root + "/runtime");
        for (const char *sub : {"home", "data", "config", "cache", "runtime"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The XDG base directory specification asks for a runtime directory that only its owner
        // can access.
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~TempHome()
    {
        // This runs before dir_ is destroyed, so the variables stop pointing into the folder
        // before it is removed.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString root() const { return dir_.path(); }
    QString home() const { return dir_.path() + "/home"; }

    // Sets a variable for the rest of the test; the first value seen is restored at the end.
    void set(const char *name, const QString &value)
    {
        remember(name);
        qputenv(name, value.toLocal8Bit());
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    // Must be called before the change. Later calls for the same name do nothing, otherwise a
    // second set() of HOME would save the temporary path as the original.
    void remember(const char *name)
    {
        for (const auto &entry : saved_)
            if (entry.first == name)
                return;
        saved_.emplace_back(QByteArray(name),
                            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    }

    QTemporaryDir dir_;
    // nullopt marks a variable that was not set, which is restored by unsetting it rather than by
    // making it empty.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

}  // namespace testsupport
