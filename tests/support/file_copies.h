#pragma once
// Test-only: damaged copies of real files (a library cut short, as by a broken download).

#include <QFile>
#include <QString>

namespace testsupport {

// Writes the first `bytes` of `source` to `target`; false when either file cannot be opened.
inline bool writeCutCopy(const QString &source, const QString &target, qint64 bytes)
{
    QFile from(source);
    QFile to(target);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly))
        return false;
    return to.write(from.read(bytes)) >= 0;
}

}  // namespace testsupport
