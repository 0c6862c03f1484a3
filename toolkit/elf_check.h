#pragma once
// A look at a shared library's ELF headers before it is loaded: a library cut short (a broken
// download, a full disk) would otherwise map segments past the end of the file and die of a bus
// error at the first touch instead of saying what is wrong.

#include <QByteArray>
#include <QString>

#include <optional>

namespace toolkit {

// Why the bytes cannot be a loadable 64-bit ELF object of the given file size (none: they can).
// `head` holds at least the file header and the program header table.
std::optional<QString> elfLoadProblem(const QByteArray &head, qint64 fileSize);

// The same for a file on disk.
std::optional<QString> elfFileProblem(const QString &path);

}  // namespace toolkit
