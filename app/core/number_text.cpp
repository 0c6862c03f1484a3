/*
 * Scales the value to one integer before splitting it, so a carry reaches the whole part: 9.96 at
 * one decimal gives 100 units and prints as 10.0.
 */
#include "core/number_text.h"

#include <cmath>

long long roundHalfAway(double value)
{
    return std::llround(value);
}

std::string fixedText(double value, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long units = std::llround(std::fabs(value) * double(scale));
    std::string text = std::to_string(units / scale);
    if (decimals > 0) {
        std::string fraction = std::to_string(units % scale);
        // The remainder has lost its leading zeros: 2.05 at two decimals gives 205 units,
        // remainder 5, padded to "05".
        text += "." + std::string(std::size_t(decimals) - fraction.size(), '0') + fraction;
    }
    return units != 0 && value < 0 ? "-" + text : text;
}
