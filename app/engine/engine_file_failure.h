#pragma once
// What went wrong with one of the engine's own files or folders (its configurations, its folders
// in the support folder), as facts, and the words the player reads: the file by its name and what
// to do on the first line, the whole path and the system's words after it.

#include "toolkit/regular_file.h"

#include <QObject>
#include <QString>

struct EngineFileFailure {
    enum class Kind {
        notRegular,     // a folder, FIFO or device in the file's place
        link,           // a symbolic link in its place
        tooLarge,       // far larger than any such file
        missing,        // not there
        noSpace,        // the disk (or the user's quota) is full
        noRights,       // no right to it, or a read-only disk
        folderBlocked,  // a file, not a folder, where a folder belongs
        other,          // the system's reason says it
    };
    enum class Use { read, write, makeFolder };

    Kind kind = Kind::other;
    Use use = Use::read;
    QString path;    // whole
    QString reason;  // the system's words, when it gave any
};

// The kind of a system error number (errno).
EngineFileFailure::Kind engineFileFailureKind(int code);
// The facts of a failed read or write of `path`.
EngineFileFailure engineFileFailure(EngineFileFailure::Use use, const QString &path, const regular_file::Error &error);

// The failure in the player's words: the first line is what the status banner shows (the file's
// name and what to do), the second the whole path and the system's reason.
QString engineFileFailureText(const EngineFileFailure &failure);
// The note when a configuration the program made stays as it was because the new text could not
// be written: the engine starts on the old one.
QString configNotUpdatedText(const EngineFileFailure &failure);

// Notes on the engine's files that the player should read although the engine runs. The game
// screen shows each as it comes; nothing is kept.
class EngineFileNotes : public QObject {
    Q_OBJECT
public:
    static EngineFileNotes &instance();
    void add(const QString &note) { emit noted(note); }

signals:
    void noted(const QString &note);
};
