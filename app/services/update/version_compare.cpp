/*
 * Compares dotted versions numerically, padding the shorter one with zeros.
 */
#include "services/update/version_compare.h"

#include <QStringList>

#include <algorithm>

namespace {

qlonglong partAt(const QStringList &parts, qsizetype i)
{
    if (i >= parts.size())
        return 0;
    // Text such as "2-beta" and numbers too large for qlonglong both count as 0.
    bool ok = false;
    const qlonglong value = parts[i].toLongLong(&ok);
    return ok ? value : 0;
}

}  // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qlonglong l = partAt(left, i);
        const qlonglong r = partAt(right, i);
        // The first difference decides: 1.2.2 against 1.10 stops at 2 < 10 and gives -1.
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}
