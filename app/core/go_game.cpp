/*
 * Records a game on top of the board's rules. Each move or pass first saves a snapshot, so undo
 * restores the earlier state instead of reversing captures. Set-up edits go straight to the board
 * without a snapshot, and commitSetup then turns the result into the start position and empties
 * the record. The position epoch rises with set-up edits and resets, not with moves, passes or
 * undo.
 */
#include "core/go_game.h"

namespace {

constexpr const char *gameOverText = "对局已结束";

}  // namespace

GoGame::GoGame(int size, double komi) : size_(size), komi_(komi), board_(size) {}

void GoGame::pushSnapshot()
{
    snapshots_.push_back({board_, toPlay_, consecutivePasses_, moves_.size()});
}

MoveResult GoGame::playMove(int x, int y, std::optional<Stone> color)
{
    if (consecutivePasses_ >= 2)
        return MoveResult{false, std::string(gameOverText), {}};
    const Stone c = color.value_or(toPlay_);
    // The snapshot must be taken before the board changes; a refused move drops it again, keeping
    // one snapshot for each recorded move.
    pushSnapshot();
    MoveResult result = board_.play(x, y, c);
    if (!result.ok) {
        snapshots_.pop_back();
        return result;
    }
    moves_.push_back({c, Point{x, y}, result.captured});
    consecutivePasses_ = 0;
    toPlay_ = opponent(c);
    return result;
}

void GoGame::pass(std::optional<Stone> color)
{
    const Stone c = color.value_or(toPlay_);
    if (consecutivePasses_ >= 2 || c == Stone::empty)
        return;
    pushSnapshot();
    // A pass lifts the ko ban. The snapshot above still holds it, so undoing the pass brings it
    // back.
    board_.clearKoPoint();
    moves_.push_back({c, std::nullopt, {}});
    ++consecutivePasses_;
    toPlay_ = opponent(c);
}

bool GoGame::undo()
{
    if (snapshots_.empty())
        return false;
    const Snapshot snap = snapshots_.back();  // plain values: a copy costs what a move would
    snapshots_.pop_back();
    board_.copyFrom(snap.board);
    toPlay_ = snap.toPlay;
    consecutivePasses_ = snap.consecutivePasses;
    // The count was saved before the move was added, so this cuts off exactly that entry.
    moves_.resize(snap.moveCount);
    return true;
}

void GoGame::setupStone(int x, int y, Stone stone)
{
    board_.setStone(x, y, stone);
    ++positionEpoch_;
}

std::vector<Point> GoGame::commitSetup(Stone toPlay)
{
    // Dead stones go first, so the saved start position does not contain them.
    std::vector<Point> dead = board_.removeDeadStones();
    setup_ = board_.allStones();
    toPlay_ = toPlay;
    setupToPlay_ = toPlay;
    moves_.clear();
    snapshots_.clear();
    consecutivePasses_ = 0;
    ++positionEpoch_;
    return dead;
}

void GoGame::clearBoardForSetup()
{
    board_ = GoBoard(size_);
    ++positionEpoch_;
}

void GoGame::resetToSetup()
{
    // Without a committed set-up nothing changes, and the moves stay too.
    if (setup_.empty())
        return;
    GoBoard fresh(size_);
    for (const PlacedStone &s : setup_)
        fresh.setStone(s.point.x, s.point.y, s.stone);
    board_ = fresh;
    toPlay_ = setupToPlay_;
    moves_.clear();
    snapshots_.clear();
    consecutivePasses_ = 0;
    ++positionEpoch_;
}
