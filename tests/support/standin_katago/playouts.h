#pragma once

#include "core/go_board.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// Light random playouts on the core's board: values are plausible, cheap and deterministic
// for a seed, never strong.
using Rng = std::mt19937_64;

std::uint64_t positionHash(const GoBoard &board, Stone toMove);

struct Playout {
    std::vector<double> ownership;  // +1 Black, -1 White, 0 shared, per point (x + y * size)
    double blackScore = 0;          // area, Black minus White, komi not applied
};

// Plays random legal moves that fill no own eye until both sides pass, then counts the area.
Playout randomPlayout(GoBoard board, Stone toMove, Rng &rng);

// A point's appeal before any playout: the third and fourth lines, nearness to stones, noise.
double prior(const GoBoard &board, Point p, std::uint64_t salt);
// Legal moves for `color` that fill no own eye, best prior first, at most `limit`.
std::vector<Point> candidateMoves(const GoBoard &board, Stone color, std::size_t limit, std::uint64_t salt);

// The eight turns and mirrorings of a square board: bit 1 mirrors the rows, bit 2 the columns,
// bit 4 then swaps rows and columns; 0 leaves every point in place. Copies are listed in this order.
Point symmetricPoint(Point p, int size, int symmetry);
// The symmetries that map the board onto itself (its stones and its ko point), 0 first.
std::vector<int> boardSymmetries(const GoBoard &board);

// Statistics of one candidate, gathered playout by playout.
struct CandidateStats {
    Point move;
    std::vector<Point> pv;
    int visits = 0;
    double blackWins = 0;
    double scoreSum = 0;  // Black's lead, komi applied
    std::vector<double> ownershipSum;

    double blackWinrate() const { return (blackWins + 0.5) / (visits + 1.0); }
    double blackLead() const { return visits ? scoreSum / visits : 0; }
};

// The search behind analysis and move choice: candidates for the side to move, each sampled in
// turn, the totals kept for the root.
class PlayoutSearch {
public:
    // With symmetries, as KataGo does on a symmetric position, only one move of each set of
    // symmetric ones becomes a candidate.
    PlayoutSearch(const GoBoard &board, Stone toMove, double komi, std::size_t candidates, std::uint64_t seed,
                  const std::vector<int> &symmetries = {});

    // Adds `count` playouts, spread over the candidates in turn.
    void run(int count);
    int visits() const { return visits_; }
    int candidates() const { return int(candidates_.size()); }
    // Candidates best first for the side to move.
    std::vector<const CandidateStats *> ranked() const;
    std::vector<double> rootOwnership() const;
    Stone toMove() const { return toMove_; }

private:
    GoBoard board_;
    Stone toMove_;
    double komi_;
    Rng rng_;
    std::vector<CandidateStats> candidates_;
    std::size_t next_ = 0;
    int visits_ = 0;
};

// A short principal variation: the move, then each side's best-prior reply, all legal.
std::vector<Point> principalVariation(GoBoard board, Point first, Stone color, int length, std::uint64_t salt);
