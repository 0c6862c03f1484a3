/*
 * Converts between GoBoard and rows of text, so that tests can draw a position, compare the result
 * with another drawing and read a failure. Drawing goes through setStone, not play, so no capture
 * or suicide rule applies and a group without liberties can be set up. The PrintTo overloads are
 * the hooks GoogleTest calls when an expectation on these types fails.
 */
#pragma once

// Boards drawn as text: one string per row from the top, X black, O white, . empty.

#include "core/go_board.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

inline GoBoard boardFromRows(std::initializer_list<std::string_view> rows)
{
    // The number of rows sets the board size, so a drawing must be square.
    GoBoard board(int(rows.size()));
    int y = 0;
    for (std::string_view row : rows) {
        for (int x = 0; x < int(row.size()); ++x) {
            if (row[x] == 'X')
                board.setStone(x, y, Stone::black);
            if (row[x] == 'O')
                board.setStone(x, y, Stone::white);
        }
        ++y;
    }
    return board;
}

inline std::string asciiRows(const GoBoard &board)
{
    std::string out;
    for (int y = 0; y < board.size(); ++y) {
        for (int x = 0; x < board.size(); ++x) {
            const Stone s = board.stoneAt(x, y);
            out += s == Stone::black ? 'X' : s == Stone::white ? 'O' : '.';
        }
        out += '\n';
    }
    return out;
}

// Gives a drawing the same form as the board overload, final newline included, so the two strings
// can be compared.
inline std::string asciiRows(std::initializer_list<std::string_view> rows)
{
    std::string out;
    for (std::string_view row : rows) {
        out += row;
        out += '\n';
    }
    return out;
}

// Readable failure output for the core's value types.
inline void PrintTo(const Point &p, std::ostream *os)
{
    *os << p.toString();
}
inline void PrintTo(Stone s, std::ostream *os)
{
    *os << (s == Stone::black ? "black" : s == Stone::white ? "white" : "empty");
}
inline void PrintTo(const PlacedStone &s, std::ostream *os)
{
    PrintTo(s.stone, os);
    *os << s.point.toString();
}
// The ko point is printed too, since two boards with the same stones can still differ in it.
inline void PrintTo(const GoBoard &b, std::ostream *os)
{
    *os << "\n" << asciiRows(b) << "ko " << (b.koPoint() ? b.koPoint()->toString() : "none");
}
