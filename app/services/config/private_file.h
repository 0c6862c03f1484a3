#pragma once
// The files of the data folder, under the rules of every file the program keeps (regular_file.h):
// regular files only, no link followed, reads capped, written whole so that a full disk or a kill
// keeps the old file; readable by the user alone. Failures throw std::runtime_error with the reason.

#include "toolkit/regular_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace private_file {

// Size caps for the folder's files.
inline constexpr qint64 kSmallFile = 16 * 1024;           // one short value: an id, a token, a choice
inline constexpr qint64 kDocumentFile = 4 * 1024 * 1024;  // a JSON document or the offline queue

using Durability = regular_file::Durability;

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
