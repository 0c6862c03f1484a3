#pragma once
// Every file the program reads or writes goes through these rules. Only a regular file is opened:
// a FIFO, a device or a folder is refused, and opening never waits (a FIFO without a writer
// would block an ordinary open for ever). A symbolic link is refused, never followed, unless the
// caller follows it on purpose (a file the user chose). Reads are capped by a size that fits the
// file. A write replaces the file whole: the content goes into an unnamed file in the same folder,
// every write and the close are checked, and only then does it take the file's name. A full disk
// or a failed write keeps the old file; a kill keeps it too and leaves nothing behind.
// Failures throw regular_file::Error.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include <sys/types.h>

namespace regular_file {

class Error : public std::runtime_error {
public:
    enum class Kind {
        notRegular,  // a FIFO, device, socket or folder
        link,        // a symbolic link where none is followed
        tooLarge,    // beyond the caller's cap
        io,          // the system refused: no space, no right, a read-only disk...
    };
    // what() is the summary, then "：" and the reason when there is one.
    Error(Kind kind, const QString &summary, const QString &reason = QString(), int code = 0);

    Kind kind() const { return kind_; }
    // The system's reason alone (empty for the kinds above io).
    const QString &reason() const { return reason_; }
    // The system's error number behind an io failure (ENOSPC, EACCES, EROFS...); 0 for the others.
    int code() const { return code_; }

private:
    Kind kind_;
    QString reason_;
    int code_;
};

enum class Links {
    refuse,  // the program's own files: a link in their place is refused
    follow,  // a file the user chose, which may be a link to it
};

// The whole content, or none when the file does not exist. Throws for anything but a regular
// file, or one larger than `maxBytes`.
std::optional<QByteArray> read(const QString &path, qint64 maxBytes, Links links = Links::refuse);

enum class Durability {
    plain,
    // Flushed to the disk before it takes the name, and the folder after it: the file must
    // survive a power cut.
    synced,
};

struct WriteOptions {
    // The file's mode; none keeps the mode of the file replaced (0666 less the umask for a new one).
    std::optional<mode_t> mode;
    Durability durability = Durability::plain;
    // follow: a link in the file's place is followed and its target replaced.
    Links links = Links::refuse;
};

// Writes the file whole. Throws when the file's place holds anything but a regular file (or,
// without following, a link); the old file stays as it was when anything fails.
void write(const QString &path, const QByteArray &content, const WriteOptions &options);
// Writes a file of the program's own: mode 0600, no link followed.
void writePrivate(const QString &path, const QByteArray &content, Durability durability = Durability::plain);

// A write done up to its last step: the content lies whole in an unnamed file beside the file
// (flushed to the disk when synced), and only taking the file's name is left. For a change that
// must not be made unless the file can follow it (a record sent, then taken off a queue): what
// fails for want of room or rights fails here, before the change. Dropped without commit(), it
// leaves the file as it was and nothing beside it.
class PreparedWrite {
public:
    // Throws as write() does.
    PreparedWrite(const QString &path, const QByteArray &content, const WriteOptions &options);
    ~PreparedWrite();
    PreparedWrite(const PreparedWrite &) = delete;
    PreparedWrite &operator=(const PreparedWrite &) = delete;

    // The content takes the file's name (once); throws Error, the file left as it was.
    void commit();

private:
    struct Draft;
    QString path_;
    QByteArray target_;
    Durability durability_;
    std::unique_ptr<Draft> draft_;
};

// Deletes the file, a link itself (never its target), when it exists.
void remove(const QString &path);

// Opens a log for appending lines: created with mode 0600 when missing, brought to 0600 when
// found; a regular file only, never through a link. The open descriptor; throws otherwise.
int openLogForAppend(const QString &path);

}  // namespace regular_file
