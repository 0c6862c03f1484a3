#pragma once
// The board as a value: stones, points, the rules of placing a stone (captures, suicide, ko) and
// the neighbour tables they use.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The content of a point, which is also the colour of a player.
enum class Stone : std::uint8_t { empty, black, white };

constexpr Stone opponent(Stone s)
{
    return s == Stone::black ? Stone::white : s == Stone::white ? Stone::black : Stone::empty;
}

// An intersection; it need not lie on any board.
struct Point {
    int x = 0;  // column from the left edge
    int y = 0;  // row from the top edge

    friend bool operator==(const Point &, const Point &) = default;
    int hashCode() const { return x * 1000 + y; }
    std::string toString() const;  // "(3,15)"
};

template <>
struct std::hash<Point> {
    std::size_t operator()(const Point &p) const noexcept { return std::hash<int>()(p.hashCode()); }
};

// One stone of a position (set-up lists, allStones, the engine's position command).
struct PlacedStone {
    Stone stone = Stone::empty;
    Point point;

    friend bool operator==(const PlacedStone &, const PlacedStone &) = default;
};

// The answer of GoBoard::play: a refusal carries its Chinese reason and changes nothing.
struct MoveResult {
    bool ok = false;
    std::optional<std::string> message;
    std::vector<Point> captured;  // in removal order
};

constexpr int minBoardSize = 2;
constexpr int maxBoardSize = 19;

// A square board with captures, the suicide ban and simple ko. A cheap-to-copy value:
// flat arrays plus chain bookkeeping (head, stone ring, liberty count), so that a play
// never walks the whole board.
class GoBoard {
public:
    // Throws CoreError for a size outside minBoardSize..maxBoardSize.
    explicit GoBoard(int size);

    int size() const { return size_; }
    // Point (x, y) is at index x + y * size.
    std::span<const Stone> cells() const { return {cells_.data(), std::size_t(size_ * size_)}; }
    std::optional<Point> koPoint() const;
    void clearKoPoint() { ko_ = -1; }

    // Empty for any point off the board.
    Stone stoneAt(int x, int y) const
    {
        return x < 0 || x >= size_ || y < 0 || y >= size_ ? Stone::empty : cells_[x + y * size_];
    }
    MoveResult play(int x, int y, Stone color);
    // The group of an on-board point in search order and its number of distinct liberties.
    std::pair<std::vector<Point>, int> groupAndLiberties(int x, int y) const;
    // No legality check; clears the ko point. Does nothing off the board.
    void setStone(int x, int y, Stone stone);
    // Throws std::invalid_argument for a board of another size.
    void copyFrom(const GoBoard &other);
    GoBoard clone() const { return *this; }
    std::vector<PlacedStone> allStones() const;
    int stoneCount() const;
    // Empties every group without a liberty, all judged on the board as it was.
    std::vector<Point> removeDeadStones();

    friend bool operator==(const GoBoard &a, const GoBoard &b);

private:
    static constexpr int maxPoints = maxBoardSize * maxBoardSize;
    using Index = std::uint16_t;

    struct Neighbours {
        std::uint8_t count;
        std::array<Index, 4> at;  // left, right, up, down: the order every search uses
    };
    using NeighbourTable = std::array<Neighbours, maxPoints>;
    static const NeighbourTable &neighbourTableFor(int size);

    bool isSuicide(int p, Stone color) const;
    void place(int p, Stone color, std::vector<Point> &captured);
    int merge(int a, int b);
    bool touchesChain(int point, int head) const;
    void removeChain(int from, std::vector<Point> &removed);
    void rebuildChains();
    Point pointOf(int index) const { return {index % size_, index / size_}; }

    int size_;
    int ko_ = -1;
    const NeighbourTable *neighbours_;
    std::array<Stone, maxPoints> cells_{};
    std::array<Index, maxPoints> head_{};       // chain head of every stone
    std::array<Index, maxPoints> next_{};       // circular ring of a chain's stones
    std::array<Index, maxPoints> liberties_{};  // exact liberty count, valid at heads
    std::array<Index, maxPoints> stones_{};     // stone count, valid at heads
};
