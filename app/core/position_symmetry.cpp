/*
 * Tries the eight numbered symmetries on a board's stones and ko point, then averages an ownership
 * map over those that pass. Both steps map points through symmetricPoint, so a number means the
 * same in each. The symmetries that pass form a group, which is why the averaged map is itself
 * symmetric.
 */
#include "core/position_symmetry.h"

Point symmetricPoint(Point p, int symmetry, int size)
{
    const int last = size - 1;
    // Bit 2 swaps the axes first; bit 0 mirrors the columns, bit 1 the rows.
    Point q = symmetry & 4 ? Point{p.y, p.x} : p;
    // The mirrors act on the swapped point: on size 19, symmetry 5 takes (2, 3) to (3, 2) and then
    // to (15, 2).
    if (symmetry & 1)
        q.x = last - q.x;
    if (symmetry & 2)
        q.y = last - q.y;
    return q;
}

std::vector<int> positionSymmetries(const GoBoard &board)
{
    const int n = board.size();
    const std::optional<Point> ko = board.koPoint();
    std::vector<int> found;
    for (int s = 0; s < kBoardSymmetries; ++s) {
        // A ko point that moves rules the symmetry out at once, and the stone loops do not run.
        bool same = !ko || symmetricPoint(*ko, s, n) == *ko;
        for (int y = 0; same && y < n; ++y) {
            for (int x = 0; same && x < n; ++x) {
                const Point image = symmetricPoint({x, y}, s, n);
                same = board.stoneAt(x, y) == board.stoneAt(image.x, image.y);
            }
        }
        if (same)
            found.push_back(s);
    }
    return found;
}

std::vector<double> symmetricOwnership(const GoBoard &board, const std::vector<double> &ownership)
{
    const int n = board.size();
    if (int(ownership.size()) != n * n)
        return ownership;
    const std::vector<int> symmetries = positionSymmetries(board);
    if (symmetries.size() <= 1)
        return ownership;
    // Kept apart from the input, because later points still need the original values of earlier
    // ones.
    std::vector<double> even(ownership.size());
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            for (const int s : symmetries) {
                const Point image = symmetricPoint({x, y}, s, n);
                sum += ownership[std::size_t(image.x + image.y * n)];
            }
            even[std::size_t(x + y * n)] = sum / double(symmetries.size());
        }
    }
    return even;
}
