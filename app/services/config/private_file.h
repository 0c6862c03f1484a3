#pragma once
// The files of the data folder. Written whole: a temporary file beside the target, every write and
// the close checked, then renamed over it, so a full disk or a kill keeps the old file; readable by
// the user alone. Only regular files are read or replaced: a symbolic link, a FIFO or a device in
// the folder is refused, never followed. Reads are capped by a size that fits the file. Failures
// throw std::runtime_error with the reason.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace private_file {

// Size caps for the folder's files.
inline constexpr qint64 kSmallFile = 16 * 1024;           // one short value: an id, a token, a choice
inline constexpr qint64 kDocumentFile = 4 * 1024 * 1024;  // a JSON document or the offline queue

enum class Durability {
    plain,
    // Flushed to the disk before the rename, and the rename itself after it: the file must
    // survive a power cut.
    synced,
};

// Writes the file whole with mode 0600; the old file stays as it was when anything fails.
void write(const QString &path, const QByteArray &content, Durability durability = Durability::plain);
// The whole content, or none when the file does not exist. Throws for a file that is not a
// regular file (a link included) or is larger than `maxBytes`.
std::optional<QByteArray> read(const QString &path, qint64 maxBytes);
// The trimmed text, or none when the file does not exist or holds only white space.
std::optional<QString> readTrimmed(const QString &path, qint64 maxBytes = kSmallFile);
// Deletes the file (a link itself, never its target) when it exists.
void remove(const QString &path);

// Whether a file name is a temporary of an unfinished write (ours, or a QSaveFile's of an older
// version, "name.XXXXXX" beside a file of that name or of a known name).
bool isLeftoverTemporary(const QString &name, const QStringList &siblings);
// Removes the temporaries unfinished writes left in the folder (a kill between write and rename).
// Only while no other process writes there.
void removeLeftoverTemporaries(const QString &folder);

}  // namespace private_file
