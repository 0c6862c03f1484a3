#pragma once
// The text form of a JSON value, as a reply field is shown or compared when a text is expected.

#include <QJsonValue>
#include <QString>

// A string as it is; a whole number without decimals; true/false; null as "null"; an object or
// array as compact JSON.
QString jsonTextForm(const QJsonValue &value);

// Whether the key is absent or null.
inline bool jsonIsNone(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}
