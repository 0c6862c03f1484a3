#include "controller/controller_state.h"

#include "controller/game_texts.h"

GameState GameState::played(std::shared_ptr<GoGame> game, Stone human)
{
    GameState state;
    state.game = std::move(game);
    state.humanColor = human;
    const auto &moves = state.game->moves();
    if (!moves.empty())
        state.lastMove = moves.back().point;
    std::tie(state.capturedByBlack, state.capturedByWhite) = gametexts::capturedCounts(moves);
    return state;
}

bool operator==(const BoardEval &a, const BoardEval &b)
{
    return a.blackWinrate == b.blackWinrate && a.blackLead == b.blackLead && a.ownership == b.ownership
           && a.boardSize == b.boardSize && a.visits == b.visits;
}

bool operator==(const MoveSuggestion &a, const MoveSuggestion &b)
{
    return a.point == b.point && a.winrate == b.winrate && a.scoreLead == b.scoreLead && a.order == b.order
           && a.visits == b.visits && a.pv == b.pv && a.movesOwnership == b.movesOwnership;
}
