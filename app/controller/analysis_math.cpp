/*
 * Turns moves, boards and evaluations into lookup keys and review entries, without any state of
 * its own. prefixKey builds on moveSig, and alignedPrefix on sameMove. Entries form a chain:
 * startEntry makes the first, and moveEntry derives the next from the one before it, so they have
 * to be built in game order.
 */
#include "controller/analysis_math.h"

#include <algorithm>
#include <cmath>

namespace analysis_math {

namespace {

int colourIndex(Stone s)
{
    return s == Stone::black ? 1 : s == Stone::white ? 2 : 0;
}

}  // namespace

QString moveSig(std::span<const Move> moves)
{
    QString out;
    // Seven characters hold one move with two-digit coordinates: colour, x, comma, y and
    // separator. A pass such as "2-1,-1;" needs seven too.
    out.reserve(int(moves.size()) * 7);
    bool first = true;
    for (const Move &m : moves) {
        if (!first)
            out += QLatin1Char(';');
        first = false;
        const int x = m.point ? m.point->x : -1;
        const int y = m.point ? m.point->y : -1;
        out += QString::number(colourIndex(m.color));
        out += QString::number(x);
        out += QLatin1Char(',');
        out += QString::number(y);
    }
    return out;
}

QString prefixKey(std::span<const Move> moves, int n)
{
    // The clamp also keeps first() within its precondition, since a count beyond the span is
    // undefined behaviour. No moves give "0:".
    n = std::clamp(n, 0, int(moves.size()));
    return QString::number(n) + QLatin1Char(':') + moveSig(moves.first(std::size_t(n)));
}

std::int64_t boardKey(const GoBoard &board, Stone toMove, int size)
{
    std::uint64_t key = std::uint64_t(toMove);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            key = key * 31u + std::uint64_t(board.stoneAt(x, y));
    return static_cast<std::int64_t>(key);
}

MoveAnalysis startEntry(const std::optional<BoardEval> &eval)
{
    MoveAnalysis entry;
    entry.moveNumber = 0;
    entry.blackWinrate = eval ? eval->blackWinrate : 0.5;
    entry.blackLead = eval ? eval->blackLead : 0.0;
    return entry;
}

MoveAnalysis moveEntry(const MoveAnalysis &previous, int moveNumber, const Move &move,
                       const std::optional<BoardEval> &eval)
{
    MoveAnalysis entry;
    entry.moveNumber = moveNumber;
    entry.color = move.color;
    entry.point = move.point;
    // Repeated values make the next evaluated move compare with the last known ones, so a change
    // across a gap is charged to that later move.
    entry.blackWinrate = eval ? eval->blackWinrate : previous.blackWinrate;
    entry.blackLead = eval ? eval->blackLead : previous.blackLead;
    // Values are Black's, so the sign turns them to the mover's side. A White move taking Black's
    // win rate from 0.40 to 0.45 gives (0.40 - 0.45) x -1 = 0.05 lost.
    const double s = move.color == Stone::white ? -1.0 : 1.0;
    entry.winrateLoss = std::clamp((previous.blackWinrate - entry.blackWinrate) * s, 0.0, 1.0);
    entry.scoreLoss = std::max(0.0, (previous.blackLead - entry.blackLead) * s);
    return entry;
}

bool sameMove(const Move &a, const Move &b)
{
    if (a.color != b.color)
        return false;
    // Points are read only once both are known to exist; a pass against a played point is a
    // difference.
    if (!a.point || !b.point)
        return !a.point && !b.point;
    return a.point->x == b.point->x && a.point->y == b.point->y;
}

int alignedPrefix(std::span<const Move> covered, std::span<const Move> game, int entries)
{
    const std::size_t limit = std::min(covered.size(), game.size());
    int k = 0;
    while (std::size_t(k) < limit && sameMove(covered[std::size_t(k)], game[std::size_t(k)]))
        ++k;
    // k moves need k + 1 entries because of the start entry. With 6 agreeing moves, 7 entries give
    // 6, but 6 entries give 0.
    return entries > k ? k : 0;
}

double finalLead(double engineLead, const GoGame &game)
{
    const double points = double(game.size()) * game.size();
    const double komi = game.komi();
    // On 19 x 19 with komi 7.5 the accepted range is -368.5 to 353.5.
    if (std::isfinite(engineLead) && engineLead <= points - komi && engineLead >= -(points + komi))
        return engineLead;
    const ScoreResult area = game.score();
    return area.black - area.white - area.komi;
}

}  // namespace analysis_math
