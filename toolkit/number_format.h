#pragma once
// The one way numbers are written into texts: a fixed count of decimals, halves rounded away from
// zero, a point as the decimal separator whatever the locale.

#include <QString>

namespace toolkit {

// fixedDecimals(3.25, 1) == "3.3", fixedDecimals(-0.04, 1) == "0.0", fixedDecimals(12, 1) == "12.0".
QString fixedDecimals(double value, int decimals);

}  // namespace toolkit
