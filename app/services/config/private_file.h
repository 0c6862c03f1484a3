#pragma once
// Small one-value files of the data folder: written whole (write, then rename) and readable by
// the user alone, read back trimmed. Failures throw std::runtime_error with the reason.

#include <QByteArray>
#include <QString>

#include <optional>

namespace private_file {

// Writes the file whole with mode 0600.
void write(const QString &path, const QByteArray &content);
// The trimmed text, or none when the file does not exist or holds only white space.
std::optional<QString> readTrimmed(const QString &path);
// Deletes the file when it exists.
void remove(const QString &path);

}  // namespace private_file
