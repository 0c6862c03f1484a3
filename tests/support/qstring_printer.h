#pragma once
// Test-only: GoogleTest prints QString values as text in failure messages.

#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
