#pragma once
// The facts of one analysed move, as the coach builds them and the controller stores them.

#include <QString>

#include <optional>
#include <vector>

struct MoveFactsResult {
    QString text;
    // Ownership maps (index x + y * size, Black positive) before and after the move; none when the
    // evaluation gave none.
    std::optional<std::vector<double>> ownershipBefore;
    std::optional<std::vector<double>> ownershipAfter;
};
