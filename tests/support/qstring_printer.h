#pragma once
// Test-only: GoogleTest prints QString values as text in failure messages. Every source of a Qt
// test program sees it without including it (tests/CMakeLists.txt).

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
