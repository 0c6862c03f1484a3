/*
 * Plays stones by keeping chain records up to date instead of searching the board. Each stone's
 * head_ entry leads to the chain's head, where the stone and liberty counts are held, and next_
 * links the chain's stones in a ring. play tests legality from these counts, then place joins and
 * captures through merge and removeChain. Edits that bypass play write cells_ directly and must
 * end in rebuildChains, because later plays trust the counts. groupAndLiberties reads only cells_,
 * so it also works while the chain records are out of date.
 */
#include "core/go_board.h"

#include "core/core_error.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>
#include <type_traits>

namespace {

constexpr std::string_view offBoardText = "越界";
constexpr std::string_view occupiedText = "该点已有子";
constexpr std::string_view emptyColorText = "落子颜色不能为空";
constexpr std::string_view koText = "打劫禁着点";
constexpr std::string_view suicideText = "禁止自杀";

MoveResult refusal(std::string_view text)
{
    return MoveResult{false, std::string(text), {}};
}

// The neighbours of every point of an n-by-n board, in the order every search uses: left,
// right, up, down. A template so that it can fill the board's own private table.
template <typename Table>
void fillNeighbours(Table &table, int n)
{
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            auto &nb = table[x + y * n];
            using Index = std::remove_reference_t<decltype(nb.at[0])>;
            // Only neighbours on the board are stored, two in a corner and three on an edge, so
            // loops that run to count need no bounds test.
            nb.count = 0;
            if (x > 0)
                nb.at[nb.count++] = Index(x - 1 + y * n);
            if (x < n - 1)
                nb.at[nb.count++] = Index(x + 1 + y * n);
            if (y > 0)
                nb.at[nb.count++] = Index(x + (y - 1) * n);
            if (y < n - 1)
                nb.at[nb.count++] = Index(x + (y + 1) * n);
        }
    }
}

}  // namespace

std::string Point::toString() const
{
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

const GoBoard::NeighbourTable &GoBoard::neighbourTableFor(int size)
{
    // The tables are built on first use and live until the program ends. Boards can therefore hold
    // a plain pointer to one, and copies of a board share it.
    static const auto tables = [] {
        std::array<NeighbourTable, maxBoardSize + 1> all{};
        for (int n = minBoardSize; n <= maxBoardSize; ++n)
            fillNeighbours(all[n], n);
        return all;
    }();
    return tables[size];
}

GoBoard::GoBoard(int size) : size_(size)
{
    // The size must be checked before the table lookup, which indexes by it unchecked.
    if (size < minBoardSize || size > maxBoardSize) {
        throw CoreError("不支持的棋盘大小：" + std::to_string(size) + "（只支持 " + std::to_string(minBoardSize)
                        + " 到 " + std::to_string(maxBoardSize) + " 路）");
    }
    neighbours_ = &neighbourTableFor(size);
}

std::optional<Point> GoBoard::koPoint() const
{
    if (ko_ < 0)
        return std::nullopt;
    return pointOf(ko_);
}

MoveResult GoBoard::play(int x, int y, Stone color)
{
    if (x < 0 || x >= size_ || y < 0 || y >= size_)
        return refusal(offBoardText);
    const int p = x + y * size_;
    if (cells_[p] != Stone::empty)
        return refusal(occupiedText);
    if (color == Stone::empty)
        return refusal(emptyColorText);
    // The ban applies to the point whichever colour plays there, and lasts until the next
    // successful play or an explicit clearing. The tests before this one decide which reason a
    // doubly illegal move gets.
    if (ko_ == p)
        return refusal(koText);
    if (isSuicide(p, color))
        return refusal(suicideText);

    MoveResult result{true, std::nullopt, {}};
    place(p, color, result.captured);
    const int h = head_[p];
    // A ko needs exactly one captured stone, taken by a stone that stands alone with one liberty.
    // That liberty is then the point just emptied, and retaking there is barred. Capturing two
    // stones, or joining a friendly chain, sets none. The counts are read after place, when
    // captures have already given their liberties back.
    ko_ = (result.captured.size() == 1 && stones_[h] == 1 && liberties_[h] == 1)
              ? result.captured.front().x + result.captured.front().y * size_
              : -1;
    return result;
}

// Captures come before the suicide test: taking an opponent chain's last liberty is legal.
bool GoBoard::isSuicide(int p, Stone color) const
{
    const Neighbours &nb = (*neighbours_)[p];
    for (int i = 0; i < nb.count; ++i) {
        const int q = nb.at[i];
        const Stone s = cells_[q];
        if (s == Stone::empty)
            return false;
        // The point itself is one liberty of each chain beside it. A friendly chain therefore
        // helps only with another liberty to spare, while an enemy chain with just one is captured
        // by this move.
        const int libs = liberties_[head_[q]];
        if (s == color ? libs > 1 : libs == 1)
            return false;
    }
    return true;
}

void GoBoard::place(int p, Stone color, std::vector<Point> &captured)
{
    // The new stone starts as a chain of its own: its own head, in a ring of one.
    cells_[p] = color;
    head_[p] = Index(p);
    next_[p] = Index(p);
    stones_[p] = 1;

    const Neighbours &nb = (*neighbours_)[p];
    std::array<int, 4> chains{};
    int chainCount = 0;
    int libs = 0;
    for (int i = 0; i < nb.count; ++i) {
        const int q = nb.at[i];
        if (cells_[q] == Stone::empty) {
            ++libs;
            continue;
        }
        const int h = head_[q];
        // A chain can touch the point from several sides but loses only one liberty, so each head
        // is handled once.
        bool seen = false;
        for (int k = 0; k < chainCount; ++k)
            seen = seen || chains[k] == h;
        if (seen)
            continue;
        chains[chainCount++] = h;
        --liberties_[h];  // p was exactly one liberty of each touching chain
    }
    liberties_[p] = Index(libs);

    // merge may keep either head, so its result is carried into the next round. The remaining
    // entries are still valid heads, since they belong to other chains.
    int own = p;
    for (int k = 0; k < chainCount; ++k) {
        if (cells_[chains[k]] == color)
            own = merge(own, chains[k]);
    }
    const Stone enemy = opponent(color);
    // Captures come after the merges so that freed liberties go to the final head. If one enemy
    // chain touches the point twice, its second stone is already empty here and is skipped.
    for (int i = 0; i < nb.count; ++i) {
        const int q = nb.at[i];
        if (cells_[q] == enemy && liberties_[head_[q]] == 0)
            removeChain(q, captured);
    }
}

bool GoBoard::touchesChain(int point, int head) const
{
    const Neighbours &nb = (*neighbours_)[point];
    for (int i = 0; i < nb.count; ++i) {
        const int q = nb.at[i];
        if (cells_[q] != Stone::empty && head_[q] == head)
            return true;
    }
    return false;
}

// Joins the smaller chain into the larger one; only the smaller chain's stones are visited.
int GoBoard::merge(int a, int b)
{
    // On a tie the first chain keeps its head.
    const int big = stones_[a] >= stones_[b] ? a : b;
    const int small = big == a ? b : a;
    std::bitset<maxPoints> counted;
    int added = 0;
    int s = small;
    do {
        const Neighbours &nb = (*neighbours_)[s];
        for (int i = 0; i < nb.count; ++i) {
            const int e = nb.at[i];
            // Only liberties the larger chain lacks are added: 3 liberties joined with 4, one of
            // them shared, make 6. This has to finish before the heads are rewritten below, or the
            // smaller chain's own stones would pass for the larger one's and nothing would be
            // counted.
            if (cells_[e] == Stone::empty && !counted[e] && !touchesChain(e, big)) {
                counted[e] = true;
                ++added;
            }
        }
        s = next_[s];
    } while (s != small);
    s = small;
    do {
        head_[s] = Index(big);
        s = next_[s];
    } while (s != small);
    // Exchanging one link from each ring makes a single ring: big goes on to small's old
    // successor, and small to big's. Swapping within one ring would split it instead.
    std::swap(next_[big], next_[small]);
    stones_[big] = Index(stones_[big] + stones_[small]);
    liberties_[big] = Index(liberties_[big] + added);
    return big;
}

// Empties the chain at `from`, listing its points in the order of the group search.
void GoBoard::removeChain(int from, std::vector<Point> &removed)
{
    // The list may already hold chains captured by the same move; this marks where the present one
    // begins.
    const std::size_t first = removed.size();
    const Stone color = cells_[from];
    std::bitset<maxPoints> inGroup;
    // A point can be pushed by several neighbours before it is visited, hence four entries per
    // point and the second test after popping.
    std::array<Index, maxPoints * 4> stack;
    int top = 0;
    stack[top++] = Index(from);
    while (top > 0) {
        const int p = stack[--top];
        if (inGroup[p])
            continue;
        inGroup[p] = true;
        removed.push_back(pointOf(p));
        const Neighbours &nb = (*neighbours_)[p];
        for (int i = 0; i < nb.count; ++i) {
            const int q = nb.at[i];
            if (cells_[q] == color && !inGroup[q])
                stack[top++] = q;
        }
    }
    // The whole chain is emptied before any liberty is handed out; otherwise its own stones would
    // still count as neighbours and receive some.
    for (std::size_t i = first; i < removed.size(); ++i) {
        cells_[removed[i].x + removed[i].y * size_] = Stone::empty;
    }
    // Every emptied point becomes one new liberty of each distinct chain beside it.
    for (std::size_t i = first; i < removed.size(); ++i) {
        const Neighbours &nb = (*neighbours_)[removed[i].x + removed[i].y * size_];
        std::array<int, 4> chains{};
        int chainCount = 0;
        for (int k = 0; k < nb.count; ++k) {
            const int q = nb.at[k];
            if (cells_[q] == Stone::empty)
                continue;
            const int h = head_[q];
            bool seen = false;
            for (int j = 0; j < chainCount; ++j)
                seen = seen || chains[j] == h;
            if (seen)
                continue;
            chains[chainCount++] = h;
            ++liberties_[h];
        }
    }
}

// Recomputes each chain from cells_ alone. Scanning in index order makes the lowest point of a
// chain its head, which may differ from the head that play would have left.
void GoBoard::rebuildChains()
{
    const int n = size_ * size_;
    std::bitset<maxPoints> done;
    std::array<Index, maxPoints> members;
    for (int start = 0; start < n; ++start) {
        if (cells_[start] == Stone::empty || done[start])
            continue;
        const Stone color = cells_[start];
        int count = 0;
        members[count++] = Index(start);
        done[start] = true;
        // The members array is both the queue and the result: count grows while the loop walks it,
        // until no new stone is found.
        for (int i = 0; i < count; ++i) {
            const Neighbours &nb = (*neighbours_)[members[i]];
            for (int k = 0; k < nb.count; ++k) {
                const int q = nb.at[k];
                if (cells_[q] == color && !done[q]) {
                    done[q] = true;
                    members[count++] = Index(q);
                }
            }
        }
        std::bitset<maxPoints> libs;
        for (int i = 0; i < count; ++i) {
            head_[members[i]] = Index(start);
            // The modulo closes the ring: three members link 0 to 1, 1 to 2 and 2 to 0, and a
            // single stone links to itself.
            next_[members[i]] = members[(i + 1) % count];
            const Neighbours &nb = (*neighbours_)[members[i]];
            for (int k = 0; k < nb.count; ++k) {
                if (cells_[nb.at[k]] == Stone::empty)
                    libs[nb.at[k]] = true;
            }
        }
        stones_[start] = Index(count);
        liberties_[start] = Index(libs.count());
    }
}

// Off the board the answer is an empty list and 0. For an empty point the group is the connected
// empty region.
std::pair<std::vector<Point>, int> GoBoard::groupAndLiberties(int x, int y) const
{
    std::pair<std::vector<Point>, int> answer{{}, 0};
    if (x < 0 || x >= size_ || y < 0 || y >= size_)
        return answer;
    const int start = x + y * size_;
    const Stone color = cells_[start];
    std::bitset<maxPoints> inGroup;
    std::bitset<maxPoints> libs;
    std::vector<Index> stack{Index(start)};
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        if (inGroup[p])
            continue;
        inGroup[p] = true;
        answer.first.push_back(pointOf(p));
        const Neighbours &nb = (*neighbours_)[p];
        for (int i = 0; i < nb.count; ++i) {
            const int q = nb.at[i];
            if (cells_[q] == Stone::empty)
                libs[q] = true;
            if (cells_[q] == color && !inGroup[q])
                stack.push_back(Index(q));
        }
    }
    answer.second = int(libs.count());
    return answer;
}

void GoBoard::setStone(int x, int y, Stone stone)
{
    if (x < 0 || x >= size_ || y < 0 || y >= size_)
        return;
    // One changed point can join, split or shorten several chains, so all of them are rebuilt.
    cells_[x + y * size_] = stone;
    ko_ = -1;
    rebuildChains();
}

void GoBoard::copyFrom(const GoBoard &other)
{
    if (other.size_ != size_)
        throw std::invalid_argument("GoBoard::copyFrom: board sizes differ");
    *this = other;
}

std::vector<PlacedStone> GoBoard::allStones() const
{
    std::vector<PlacedStone> stones;
    for (int i = 0; i < size_ * size_; ++i) {
        if (cells_[i] != Stone::empty)
            stones.push_back({cells_[i], pointOf(i)});
    }
    return stones;
}

int GoBoard::stoneCount() const
{
    int count = 0;
    for (int i = 0; i < size_ * size_; ++i)
        count += cells_[i] != Stone::empty;
    return count;
}

std::vector<Point> GoBoard::removeDeadStones()
{
    std::vector<Point> dead;
    std::bitset<maxPoints> visited;
    for (int i = 0; i < size_ * size_; ++i) {
        if (cells_[i] == Stone::empty || visited[i])
            continue;
        // Groups are only collected here and emptied after the scan. Emptying one at once could
        // give a touching dead group a liberty and save it.
        auto [group, libs] = groupAndLiberties(i % size_, i / size_);
        for (const Point &p : group)
            visited[p.x + p.y * size_] = true;
        if (libs == 0)
            dead.insert(dead.end(), group.begin(), group.end());
    }
    if (dead.empty())
        return dead;
    for (const Point &p : dead)
        cells_[p.x + p.y * size_] = Stone::empty;
    rebuildChains();
    return dead;
}

// The chain records are left out because equal positions can have different heads, depending on
// the order of play. The ko point counts, since it changes which moves are legal.
bool operator==(const GoBoard &a, const GoBoard &b)
{
    if (a.size_ != b.size_ || a.ko_ != b.ko_)
        return false;
    const auto ca = a.cells();
    const auto cb = b.cells();
    return std::equal(ca.begin(), ca.end(), cb.begin());
}
