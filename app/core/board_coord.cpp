/*
 * Formats points and komi as text without consulting the locale.
 */
#include "core/go_game.h"

#include <charconv>

std::string coordLabel(Point p, int size)
{
    const std::string column = p.x >= 0 && p.x < int(kColumnLetters.size()) ? std::string(1, kColumnLetters[p.x]) : "?";
    return column + std::to_string(size - p.y);
}

std::string komiText(double komi)
{
    // Fixed notation writes out every digit, and the largest double has 309 before the point.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, komi, std::chars_format::fixed);
    std::string text(buf, ec == std::errc() ? end : buf);
    if (text.find_first_of(".ni") == std::string::npos)
        text += ".0";  // "inf" and "nan" stay as they are
    return text;
}
