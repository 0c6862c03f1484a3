/*
 * Checks number rounding, as text and as whole numbers, with ties going away from zero.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, HalvesRoundAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    // At one decimal 2.25 is a tie and gives 2.3. A negative value that rounds to zero loses its
    // sign: -0.04 gives 0.0.
    const Case cases[] = {
        {2.5, 0, "3"},     {-2.5, 0, "-3"},       {2.4999, 0, "2"},    {0.5, 0, "1"},    {-0.4, 0, "0"},
        {2.25, 1, "2.3"},  {-2.25, 1, "-2.3"},    {6, 1, "6.0"},       {0.05, 1, "0.1"}, {12.5, 1, "12.5"},
        {-0.04, 1, "0.0"}, {3.14159, 3, "3.142"}, {1e6, 0, "1000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text);
    }
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(12.5), 13);  // 100 × 0.125 in a win rate
    EXPECT_EQ(roundHalfAway(-0.49), 0);
}

}  // namespace
