#pragma once
// The text form of a JSON value, as a reply field is shown or compared when a text is expected.

#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// A string as it is; a whole number without decimals; true/false; null as "null"; an object or
// array as compact JSON.
QString jsonTextForm(const QJsonValue &value);

// Whether the key is absent or null.
inline bool jsonIsNone(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A number as a whole number of type Int, truncated toward zero; none for anything else, and for a
// number outside Int's range (a cast of such a value is undefined: 1e300 must not become INT_MIN).
template <typename Int>
std::optional<Int> jsonWhole(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    // Whole numbers of a double stop at 2^53; beyond, a backend's id is no id.
    constexpr double limit = std::min(double(std::numeric_limits<Int>::max()), 9007199254740992.0);
    if (!std::isfinite(number) || number > limit || number < -limit)
        return std::nullopt;
    return Int(number);
}
