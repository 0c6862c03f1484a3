#pragma once
// A game as a value: its moves and passes, undo, the set-up start position, and the texts of its
// points, komi and area count.

#include "core/go_board.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of a game record: a stone or a pass.
struct Move {
    Stone color = Stone::empty;
    std::optional<Point> point;  // none for a pass
    std::vector<Point> captured;

    friend bool operator==(const Move &, const Move &) = default;
};

// The area count of a position; komi is carried, never applied.
struct ScoreResult {
    double black = 0;
    double white = 0;
    double komi = 0;
};

// The area-count sentence: "黑棋胜 3.5 目", "白棋胜 0.5 目", or "和棋" for an exact tie.
std::string areaResultText(const ScoreResult &score);

// The display name of a point: column letter without I, then the row counted from the bottom
// (size 19: (0,0) is A19). A column outside the letter table reads "?".
// The column letters of the board, A to T without I.
inline constexpr std::string_view kColumnLetters = "ABCDEFGHJKLMNOPQRST";
// The display coordinate: the column letter ("?" past T), then the row counted from the bottom.
std::string coordLabel(Point p, int size);
// Komi in its shortest decimal form, always with a fractional part ("7.5", "6.0"); independent of
// the locale.
std::string komiText(double komi);
// The komi of a new game, and of a record that names none or an unreadable one.
inline constexpr double kDefaultKomi = 7.5;

// One game on one board: side to move, moves and passes, undo, the set-up start position.
class GoGame {
public:
    // Throws CoreError for a size outside minBoardSize..maxBoardSize.
    GoGame(int size, double komi);

    int size() const { return size_; }
    double komi() const { return komi_; }
    const GoBoard &board() const { return board_; }
    GoBoard &board() { return board_; }
    Stone toPlay() const { return toPlay_; }
    const std::vector<Move> &moves() const { return moves_; }
    int consecutivePasses() const { return consecutivePasses_; }
    const std::vector<PlacedStone> &setup() const { return setup_; }
    int positionEpoch() const { return positionEpoch_; }

    // Plays the side to move, or the given colour (replaying records whose colours do not
    // alternate); the side to move is then the opponent of the colour that played.
    MoveResult playMove(int x, int y, std::optional<Stone> color = std::nullopt);
    // Does nothing after two passes in a row or when the given colour is empty.
    void pass(std::optional<Stone> color = std::nullopt);
    bool undo();
    bool canUndo() const { return !snapshots_.empty(); }
    std::vector<Move> history() const { return moves_; }
    bool hasSetup() const { return !setup_.empty(); }

    void setupStone(int x, int y, Stone stone);
    std::vector<Point> commitSetup(Stone toPlay);
    void clearBoardForSetup();
    // Back to the committed start position, with the side to move it was committed with.
    void resetToSetup();
    void bumpPositionEpoch() { ++positionEpoch_; }

    ScoreResult score() const;

private:
    struct Snapshot {
        GoBoard board;
        Stone toPlay;
        int consecutivePasses;
        std::size_t moveCount;
    };
    void pushSnapshot();

    int size_;
    double komi_;
    GoBoard board_;
    Stone toPlay_ = Stone::black;
    std::vector<Move> moves_;
    int consecutivePasses_ = 0;
    std::vector<Snapshot> snapshots_;
    std::vector<PlacedStone> setup_;
    Stone setupToPlay_ = Stone::black;
    int positionEpoch_ = 0;
};
