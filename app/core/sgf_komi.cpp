/*
 * Reduces a raw komi to a half-point step in range; the division by 100 comes before the test for
 * halved values, so 375 becomes 3.75 and then 7.5.
 */
#include "core/sgf.h"

#include <algorithm>
#include <cmath>

double normalizeKomi(double x)
{
    if (!std::isfinite(x))
        return kDefaultKomi;
    if (std::fabs(x) >= 100)
        x /= 100;
    const auto nearInteger = [](double v) { return std::fabs(v - std::round(v)) <= 1e-6; };
    // Some programs store half the komi (3.75 for 7.5).
    if (nearInteger(4 * x) && !nearInteger(2 * x))
        x *= 2;
    x = std::round(2 * x) / 2;
    return std::clamp(x, -150.0, 150.0) + 0.0;  // + 0.0 turns -0.0 into 0.0
}
