#pragma once
// Numbers in user-visible texts.

#include <QString>

// `value` with exactly `decimals` decimals, halves rounded away from zero; a value that rounds
// to zero never carries a minus sign ("0.0", not "-0.0").
QString fixedText(double value, int decimals);
