#pragma once
// Numbers as text, rounded the one way every text of the program uses.

#include <string>

// The one way numbers become text: halves round away from zero (2.5 -> 3, -2.5 -> -3),
// whatever printf or the current locale would do.
long long roundHalfAway(double value);

// The value with exactly `decimals` digits after the point ("2.3" for 2.25 and one decimal,
// "7" for 6.5 and none); a value that rounds to zero prints without a sign.
std::string fixedText(double value, int decimals);
