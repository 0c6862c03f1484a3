#pragma once
// Comparing dotted version numbers.

#include <QString>

// -1, 0 or 1: dotted versions compared part by part as whole numbers, a missing or non-numeric
// part counting as 0 (so 1.2 equals 1.2.0 and 1.10 is greater than 1.9).
int compareVersions(const QString &a, const QString &b);
