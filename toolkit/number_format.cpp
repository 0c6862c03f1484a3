#include "toolkit/number_format.h"

#include <cmath>

namespace toolkit {

QString fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double scale = std::pow(10.0, decimals);
    // Rounding the scaled value reads 1.05 as the 1.05 a person typed, not as its binary neighbour.
    const double scaled = std::round(value * scale);
    const double rounded = scaled == 0 ? 0.0 : scaled / scale; // no "-0.0"
    return QString::number(rounded, 'f', decimals);
}

}  // namespace toolkit
