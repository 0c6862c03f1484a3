/*
 * Judges a Go position by sampling: a cheap prior picks candidate moves, random playouts follow
 * each one to the end, and the area counts are summed per candidate. The PlayoutSearch constructor
 * fixes the candidates and seeds the generator, run() adds playouts, and ranked() and
 * rootOwnership() read the totals gathered so far. Wins, leads and ownership are kept from Black's
 * side throughout; only ranked() turns them towards the side to move. The random choices derive
 * from the seed and the position.
 */
#include "playouts.h"

#include <algorithm>
#include <cmath>

namespace {

// The SplitMix64 step. Its xor-shifts and odd multipliers are all reversible, so different inputs
// never share an output, while neighbouring inputs land far apart.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Only the four direct neighbours count, not the diagonals. Neighbours off the board are skipped,
// so a corner needs just two stones. The point itself is not tested, so callers pass empty points.
bool isOwnEye(const GoBoard &board, int x, int y, Stone color)
{
    const int size = board.size();
    const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto &n : around) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= size || n[1] >= size)
            continue;
        if (board.stoneAt(n[0], n[1]) != color)
            return false;
    }
    return true;
}

// Area ownership at the end of a playout: stones, and empty regions bordered by one colour.
Playout countArea(const GoBoard &board)
{
    const int size = board.size();
    Playout result;
    result.ownership.assign(std::size_t(size * size), 0.0);
    std::vector<char> seen(std::size_t(size * size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int index = x + y * size;
            const Stone stone = board.stoneAt(x, y);
            if (stone != Stone::empty) {
                result.ownership[index] = stone == Stone::black ? 1.0 : -1.0;
                continue;
            }
            if (seen[index])
                continue;
            // Flood fill of one empty region. Points are marked when pushed, not when popped, so
            // none enters the region twice.
            std::vector<int> region;
            std::vector<int> stack{index};
            seen[index] = 1;
            bool touchesBlack = false;
            bool touchesWhite = false;
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                region.push_back(at);
                const int ax = at % size;
                const int ay = at / size;
                const int around[4][2] = {{ax - 1, ay}, {ax + 1, ay}, {ax, ay - 1}, {ax, ay + 1}};
                for (const auto &n : around) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= size || n[1] >= size)
                        continue;
                    const int ni = n[0] + n[1] * size;
                    const Stone s = board.stoneAt(n[0], n[1]);
                    if (s == Stone::black)
                        touchesBlack = true;
                    else if (s == Stone::white)
                        touchesWhite = true;
                    else if (!seen[ni]) {
                        seen[ni] = 1;
                        stack.push_back(ni);
                    }
                }
            }
            // Equal flags mean the region touches both colours, or neither as on an empty board,
            // and then it counts for nobody.
            const double owner = touchesBlack == touchesWhite ? 0.0 : touchesBlack ? 1.0 : -1.0;
            for (int at : region)
                result.ownership[at] = owner;
        }
    }
    // On a 9x9 board, 45 black points, 30 white and 6 shared sum to 15.
    for (double value : result.ownership)
        result.blackScore += value;
    return result;
}

}  // namespace

std::uint64_t positionHash(const GoBoard &board, Stone toMove)
{
    // Size and side start the chain and each cell is folded into the result so far, so the order
    // of the cells matters too.
    std::uint64_t h = mix(std::uint64_t(board.size()) * 31 + std::uint64_t(toMove));
    for (Stone stone : board.cells())
        h = mix(h ^ std::uint64_t(stone));
    return h;
}

Playout randomPlayout(GoBoard board, Stone toMove, Rng &rng)
{
    const int size = board.size();
    std::vector<Point> empties;
    empties.reserve(std::size_t(size * size));
    int passes = 0;
    Stone color = toMove;
    // The cap, 243 turns on a 9x9 board, ends playouts that go on capturing in circles; the board
    // is then counted as it stands.
    for (int move = 0; move < size * size * 3 && passes < 2; ++move) {
        empties.clear();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (board.stoneAt(x, y) == Stone::empty)
                    empties.push_back({x, y});
        bool played = false;
        // Try the empty points in a random order until one is a legal move that fills no own eye.
        for (std::size_t left = empties.size(); left > 0 && !played; --left) {
            const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, left - 1)(rng);
            const Point p = empties[pick];
            // Moves the tried point behind the shrinking range, so each empty point is tried at
            // most once a turn without erasing from the vector.
            std::swap(empties[pick], empties[left - 1]);
            if (isOwnEye(board, p.x, p.y, color))
                continue;
            played = board.play(p.x, p.y, color).ok;
        }
        // Two turns in a row without a move end the playout; a move in between restarts the count.
        passes = played ? 0 : passes + 1;
        color = opponent(color);
    }
    return countArea(board);
}

double prior(const GoBoard &board, Point p, std::uint64_t salt)
{
    const int size = board.size();
    const int edge = std::min({p.x, p.y, size - 1 - p.x, size - 1 - p.y});
    // Lines three and four are the best openings; the first line is the worst.
    static const double byLine[] = {-1.0, -0.3, 0.6, 0.5, 0.2};
    // The index is the distance from the edge, 0 for the first line, and everything from the fifth
    // line inwards shares the last entry. Boards under 9 have no line preference.
    double value = size >= 9 ? byLine[std::min(edge, 4)] : 0.0;
    int near = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (board.stoneAt(p.x + dx, p.y + dy) != Stone::empty)
                ++near;
    value += near > 0 ? 0.4 : 0.0;
    // Noise from 0 to 0.4995, fixed for a salt and point. A third-line point near stones thus
    // scores 1.0 to 1.4995, while a first-line point stays below 0.
    value += double(mix(salt ^ std::uint64_t(p.hashCode())) % 1000) / 1000.0 * 0.5;
    return value;
}

std::vector<Point> candidateMoves(const GoBoard &board, Stone color, std::size_t limit, std::uint64_t salt)
{
    std::vector<std::pair<double, Point>> scored;
    for (int y = 0; y < board.size(); ++y) {
        for (int x = 0; x < board.size(); ++x) {
            if (board.stoneAt(x, y) != Stone::empty || isOwnEye(board, x, y, color))
                continue;
            // Legality is tried on a copy, so the caller's board keeps its stones.
            GoBoard probe = board;
            if (!probe.play(x, y, color).ok)
                continue;
            scored.push_back({prior(board, {x, y}, salt), {x, y}});
        }
    }
    // Stable, so equal priors stay in row order and the result is repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Point> moves;
    for (std::size_t i = 0; i < scored.size() && i < limit; ++i)
        moves.push_back(scored[i].second);
    return moves;
}

// The mirrorings come before the swap, and that order matters: with size 19 and symmetry 5, (2, 3)
// becomes (2, 15), then (15, 2).
Point symmetricPoint(Point p, int size, int symmetry)
{
    if (symmetry & 1)
        p.y = size - 1 - p.y;
    if (symmetry & 2)
        p.x = size - 1 - p.x;
    if (symmetry & 4)
        std::swap(p.x, p.y);
    return p;
}

std::vector<int> boardSymmetries(const GoBoard &board)
{
    const int size = board.size();
    const auto ko = board.koPoint();
    std::vector<int> found;
    for (int symmetry = 0; symmetry < 8; ++symmetry) {
        // Matching stones are not enough: a ko point that moves under the symmetry would forbid a
        // different point.
        bool maps = !ko || symmetricPoint(*ko, size, symmetry) == *ko;
        for (int y = 0; y < size && maps; ++y) {
            for (int x = 0; x < size && maps; ++x) {
                const Point image = symmetricPoint({x, y}, size, symmetry);
                maps = board.stoneAt(x, y) == board.stoneAt(image.x, image.y);
            }
        }
        if (maps)
            found.push_back(symmetry);
    }
    return found;
}

// The length includes the first move. An illegal first move gives an empty line, and the line
// stops early when a side has no candidate.
std::vector<Point> principalVariation(GoBoard board, Point first, Stone color, int length, std::uint64_t salt)
{
    std::vector<Point> pv;
    if (!board.play(first.x, first.y, color).ok)
        return pv;
    pv.push_back(first);
    for (int i = 1; i < length; ++i) {
        color = opponent(color);
        // The salt changes with each step, so the noise differs from move to move.
        const auto next = candidateMoves(board, color, 1, salt + std::uint64_t(i));
        if (next.empty() || !board.play(next[0].x, next[0].y, color).ok)
            break;
        pv.push_back(next[0]);
    }
    return pv;
}

PlayoutSearch::PlayoutSearch(const GoBoard &board, Stone toMove, double komi, std::size_t candidates,
                             std::uint64_t seed, const std::vector<int> &symmetries)
    : board_(board), toMove_(toMove), komi_(komi), rng_(mix(seed ^ positionHash(board, toMove)))
{
    const std::uint64_t salt = mix(seed);
    const std::size_t points = std::size_t(board.size() * board.size());
    std::vector<Point> moves;
    // With real symmetries all legal moves are fetched, because dropping copies from a list
    // already cut to the limit could leave too few candidates.
    for (const Point &move : candidateMoves(board, toMove, symmetries.size() > 1 ? points : candidates, salt)) {
        // A move is a copy if one of its images was kept earlier, so the best-prior move of each
        // set stays. Testing one direction suffices because a full set of symmetries also contains
        // each one's inverse.
        const bool copy = std::any_of(symmetries.begin(), symmetries.end(), [&](int symmetry) {
            return std::find(moves.begin(), moves.end(), symmetricPoint(move, board.size(), symmetry)) != moves.end();
        });
        if (!copy && moves.size() < candidates)
            moves.push_back(move);
    }
    for (const Point &move : moves) {
        CandidateStats stats;
        stats.move = move;
        stats.pv = principalVariation(board, move, toMove, 5, salt);
        stats.ownershipSum.assign(points, 0.0);
        candidates_.push_back(std::move(stats));
    }
}

void PlayoutSearch::run(int count)
{
    if (candidates_.empty())
        return;
    for (int i = 0; i < count; ++i) {
        // The position in the rotation outlives the call: with three candidates, two calls of
        // run(2) visit 0, 1, then 2, 0. Visit counts therefore differ by at most one.
        CandidateStats &stats = candidates_[next_];
        next_ = (next_ + 1) % candidates_.size();
        GoBoard after = board_;
        after.play(stats.move.x, stats.move.y, toMove_);
        const Playout playout = randomPlayout(after, opponent(toMove_), rng_);
        const double lead = playout.blackScore - komi_;
        ++stats.visits;
        // An exact tie after komi counts as half a win.
        stats.blackWins += lead > 0 ? 1.0 : lead == 0 ? 0.5 : 0.0;
        stats.scoreSum += lead;
        for (std::size_t p = 0; p < playout.ownership.size(); ++p)
            stats.ownershipSum[p] += playout.ownership[p];
        ++visits_;
    }
}

// The pointers refer to candidates_, so they must not outlive the search, and a later run()
// changes the numbers behind them.
std::vector<const CandidateStats *> PlayoutSearch::ranked() const
{
    std::vector<const CandidateStats *> order;
    for (const CandidateStats &stats : candidates_)
        order.push_back(&stats);
    const double sign = toMove_ == Stone::black ? 1.0 : -1.0;
    std::stable_sort(order.begin(), order.end(), [sign](const CandidateStats *a, const CandidateStats *b) {
        // Ten points of lead weigh as much as 0.1 of winrate. For White, a black winrate of 0.4
        // and a black lead of -5 give 0.1 + 0.05 = 0.15.
        const double va = sign * (a->blackWinrate() - 0.5) + sign * a->blackLead() * 0.01;
        const double vb = sign * (b->blackWinrate() - 0.5) + sign * b->blackLead() * 0.01;
        return va > vb;
    });
    return order;
}

std::vector<double> PlayoutSearch::rootOwnership() const
{
    const std::size_t points = std::size_t(board_.size() * board_.size());
    std::vector<double> sum(points, 0.0);
    int visits = 0;
    for (const CandidateStats &stats : candidates_) {
        for (std::size_t p = 0; p < points; ++p)
            sum[p] += stats.ownershipSum[p];
        visits += stats.visits;
    }
    // Each visit added one playout's ownership, so the mean lies between -1 and 1; without visits
    // it is 0.
    for (double &value : sum)
        value = visits ? value / visits : 0.0;
    return sum;
}
