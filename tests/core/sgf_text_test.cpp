/*
 * Checks two steps that prepare SGF input: bringing komi to a plain half-point value, and turning
 * raw bytes into valid UTF-8. Both are pure functions, tested by tables of input and expected
 * output.
 */
#include "core/sgf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NormalizeKomi, Table)
{
    // Values beyond 150 are first divided by 100, so 150.4 becomes 1.504 and then 1.5, while 99999
    // is still too large and is clamped to 150. A quarter fraction means a halved komi and is
    // doubled: 3.25 gives 6.5. Others go to the nearest half.
    const std::pair<double, double> cases[] = {
        {7.5, 7.5},
        {750, 7.5},
        {375, 7.5},
        {3.75, 7.5},
        {3.25, 6.5},
        {0.25, 0.5},
        {6.75, 13.5},
        {7.3, 7.5},
        {7.2, 7.0},
        {-3.75, -7.5},
        {1000, 10.0},
        {99999, 150.0},
        {-99999, -150},
        {150.4, 1.5},
        {6.0, 6.0},
        {0.0, 0.0},
        {-0.5, -0.5},
        {-0.2, 0.0},
        {std::numeric_limits<double>::infinity(), 7.5},
        {-std::numeric_limits<double>::infinity(), 7.5},
        {std::numeric_limits<double>::quiet_NaN(), 7.5},
    };
    for (auto [in, out] : cases) {
        const double k = normalizeKomi(in);
        EXPECT_EQ(k, out) << in;
        // Equality cannot tell -0.0 from 0.0, so the sign bit is tested as well; -0.2 is the case
        // that could produce it.
        EXPECT_FALSE(std::signbit(k) && k == 0) << in << " gave -0.0";
    }
}

TEST(DecodeSgfBytes, ValidUtf8IsKeptExactly)
{
    for (const std::string &text :
         std::vector<std::string>{"", "(;PB[黑方]PW[白方])", "\xEF\xBB\xBF(;C[emoji 🀄 ok])", std::string("a\0b", 3)}) {
        EXPECT_EQ(decodeSgfBytes(text), text);
    }
}

TEST(DecodeSgfBytes, MalformedSequencesBecomeReplacementCharacters)
{
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"(;PB[\xBA\xDA\xB7\xBD])", "(;PB[" + r + "\xDA\xB7" + r + "])"},  // 黑方 in GBK; DA B7 happens to be valid
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE9\xBB", r},  // cut short at the end
        {"\xE9\xBB"
         "x",
         r + "x"},                            // cut short before ASCII
        {"\xC0\xAF", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x80", r},                  // one maximal subpart, one replacement
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(decodeSgfBytes(in), out);
}

}  // namespace
