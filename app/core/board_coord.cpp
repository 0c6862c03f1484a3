#include "core/go_game.h"

std::string coordLabel(Point p, int size)
{
    static constexpr std::string_view letters = "ABCDEFGHJKLMNOPQRST"; // no I
    const std::string column = p.x >= 0 && p.x < int(letters.size()) ? std::string(1, letters[p.x]) : "?";
    return column + std::to_string(size - p.y);
}
