#pragma once

// The engine's records and its one error: plain values, shared by the engine, the coach, the
// controller and the screen, and by the parsers of the engine's text.

#include "core/go_board.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

// The state of one engine process, or the combined state of both.
enum class EngineStatus { stopped, starting, ready, thinking, error };

// The one error of the engine layer: a Chinese message for the user, or the engine's own text.
class GoEngineException : public std::exception {
public:
    explicit GoEngineException(QString message);

    const QString &message() const { return message_; }
    // "GoEngineException: " + message.
    QString toString() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// One strength of the AI: the label of the rank menu and the engine's humanSLProfile.
struct HumanRank {
    QString label;
    QString profile;

    friend bool operator==(const HumanRank &, const HumanRank &) = default;
};

// The eight ranks in menu order, weakest first.
const std::vector<HumanRank> &humanRanks();
// Whether the engine plays the chosen rank: only a human-imitation network does. Unknown until
// the engine has said (an older engine cannot tell).
enum class RankSupport { unknown, available, unavailable };

// "业余3段" / "rank_3d".
const HumanRank &defaultHumanRank();
// The rank with this profile, or none.
std::optional<HumanRank> humanRankByProfile(const QString &profile);

// An evaluation of one position, from Black's side.
struct BoardEval {
    double blackWinrate = 0;
    double blackLead = 0;
    // boardSize * boardSize values (index x + y * size), Black positive; absent when not asked for.
    std::optional<std::vector<double>> ownership;
    int boardSize = 19;
    int visits = 0;  // 0 for the network's direct evaluation
};

// One candidate move of the engine, its values from Black's side.
struct MoveSuggestion {
    Point point;
    double winrate = 0;
    double scoreLead = 0;
    int order = 0;
    int visits = 0;
    std::vector<Point> pv;  // the move itself first; ends before a pass or an unreadable vertex
    std::optional<std::vector<double>> movesOwnership;
};

struct PositionAnalysis {
    BoardEval eval;
    std::vector<MoveSuggestion> suggestions;  // ascending by order
};

// The engine's own move: a point, a pass (no point) or a resignation.
struct EngineMove {
    std::optional<Point> point;
    bool resign = false;
};

// One entry of a whole-game analysis; the controller builds these.
struct MoveAnalysis {
    int moveNumber = 0;
    std::optional<Stone> color;
    std::optional<Point> point;
    double blackWinrate = 0;
    double blackLead = 0;
    double winrateLoss = 0;
    double scoreLoss = 0;
};
