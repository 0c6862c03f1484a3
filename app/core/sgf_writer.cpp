/*
 * Builds a record as one string: a root node with the game's properties and set-up stones, then
 * one node per move. Names and the result pass through appendText for escaping, and points through
 * appendPoint, whose exception leaves toSgf without a partial record.
 */
#include "core/sgf.h"

#include "core/core_error.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view letters = "abcdefghijklmnopqrs";

void appendPoint(std::string &out, Point p)
{
    const int n = int(letters.size());
    // The limit is the number of letters, not the board size, which this function does not know.
    if (p.x < 0 || p.x >= n || p.y < 0 || p.y >= n) {
        throw CoreError("无法写入棋谱：坐标 " + p.toString() + " 超出 19 路棋盘");
    }
    out += '[';
    out += letters[p.x];
    out += letters[p.y];
    out += ']';
}

// Free text: "\" and "]" are escaped with a backslash.
void appendText(std::string &out, std::string_view text)
{
    out += '[';
    for (char c : text) {
        if (c == '\\' || c == ']')
            out += '\\';
        out += c;
    }
    out += ']';
}

}  // namespace

std::string toSgf(const std::string &blackName, const std::vector<Move> &moves, const std::vector<PlacedStone> &setup,
                  int size, const std::string &whiteName, double komi, const std::optional<std::string> &result,
                  const std::optional<std::chrono::year_month_day> &date)
{
    std::string out = "(;GM[1]FF[4]CA[UTF-8]AP[Quorvel]RU[Chinese]";
    out += "SZ[" + std::to_string(size) + "]KM[" + komiText(komi) + "]PB";
    appendText(out, blackName);
    out += "PW";
    appendText(out, whiteName);
    // An empty result is left out like a missing one, so no RE[] is written.
    if (result && !result->empty()) {
        out += "RE";
        appendText(out, *result);
    }
    if (date) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "DT[%04d-%02u-%02u]", int(date->year()), unsigned(date->month()),
                      unsigned(date->day()));
        out += buf;
    }
    for (Stone color : {Stone::black, Stone::white}) {
        bool first = true;
        for (const PlacedStone &s : setup) {
            if (s.stone != color)
                continue;
            // The identifier goes out once, before the first stone of its colour, and further
            // points follow as more values, as in AB[dd][pp]. A colour without stones writes
            // nothing.
            if (first)
                out += color == Stone::black ? "AB" : "AW";
            first = false;
            appendPoint(out, s.point);
        }
    }
    for (const Move &m : moves) {
        out += m.color == Stone::black ? ";B" : ";W";
        if (m.point) {
            appendPoint(out, *m.point);
        } else {
            // An empty value stands for a pass, and parseSgf reads it back as a move without a
            // point.
            out += "[]";
        }
    }
    out += ')';
    return out;
}
