/*
 * Builds position and game states from a game object, and compares engine values member by member.
 * GameState::played relies on PositionState::of for the captures. The comparisons serve the
 * defaulted ones of the state structs, which need them for their members.
 */
#include "controller/controller_state.h"

#include "controller/game_texts.h"

PositionState PositionState::of(const GoGame &game, std::optional<Point> lastMove)
{
    PositionState position;
    position.lastMove = lastMove;
    // capturedCounts gives Black's captures first; the order in the tie has to match, as both are
    // plain counts.
    std::tie(position.capturedByBlack, position.capturedByWhite) = game_texts::capturedCounts(game.moves());
    return position;
}

GameState GameState::played(std::shared_ptr<GoGame> game, Stone human)
{
    GameState state;
    state.game = std::move(game);
    state.humanColor = human;
    // Read through state.game, because the parameter is empty after the move above.
    const auto &moves = state.game->moves();
    state.position = PositionState::of(*state.game, moves.empty() ? std::nullopt : moves.back().point);
    return state;
}

bool operator==(const BoardEval &a, const BoardEval &b)
{
    // Numbers are compared exactly, without tolerance, so a NaN makes a value unequal even to
    // itself.
    return a.blackWinrate == b.blackWinrate && a.blackLead == b.blackLead && a.ownership == b.ownership
           && a.boardSize == b.boardSize && a.visits == b.visits;
}

bool operator==(const MoveSuggestion &a, const MoveSuggestion &b)
{
    return a.point == b.point && a.winrate == b.winrate && a.scoreLead == b.scoreLead && a.order == b.order
           && a.visits == b.visits && a.pv == b.pv && a.movesOwnership == b.movesOwnership;
}

bool operator==(const MoveAnalysis &a, const MoveAnalysis &b)
{
    return a.moveNumber == b.moveNumber && a.color == b.color && a.point == b.point && a.blackWinrate == b.blackWinrate
           && a.blackLead == b.blackLead && a.winrateLoss == b.winrateLoss && a.scoreLoss == b.scoreLoss;
}
