#pragma once
// Game records in SGF: the main line read leniently from a file's text, and a game written back.

#include "core/go_board.h"
#include "core/go_game.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One move of a read record; no point means a pass.
struct SgfMove {
    Stone color = Stone::black;
    std::optional<Point> point;

    friend bool operator==(const SgfMove &, const SgfMove &) = default;
};

// The main line of an SGF game tree, read leniently.
struct SgfGame {
    int size = 19;             // as the file says: not checked against what a board can hold
    bool rectangular = false;  // SZ[a:b] with two different sides; size holds a
    double komi = kDefaultKomi;
    std::vector<SgfMove> moves;
    std::optional<std::string> result;
    std::vector<PlacedStone> setup;  // AB and AW of the first two nodes
};

// One line of SGF text. Throws CoreError for a point outside the 19 coordinate letters.
std::string toSgf(const std::string &blackName, const std::vector<Move> &moves, const std::vector<PlacedStone> &setup,
                  int size, const std::string &whiteName, double komi,
                  const std::optional<std::string> &result = std::nullopt,
                  const std::optional<std::chrono::year_month_day> &date = std::nullopt);

// Never fails: bad values fall back to defaults, bad points become passes or are dropped.
// Reads the first game tree's main line only, in one pass and without recursion.
SgfGame parseSgf(std::string_view text);

// Komi cleaned to a multiple of 0.5 within -150..150 (old files store 375 or 3.75 for 7.5).
double normalizeKomi(double x);

// UTF-8 text of a file's bytes; malformed sequences become U+FFFD.
std::string decodeSgfBytes(std::string_view bytes);
