#include "ui/board/board_state.h"

#include "toolkit/tasks.h"

#include <unordered_set>

namespace {

template <typename T>
BoardPainter::List<T> shared(std::vector<T> items)
{
    return std::make_shared<const std::vector<T>>(std::move(items));
}

// The engine's view of the shown position: the territory (outside review, when asked for) and the
// suggested points, which a shown variation hides.
void addAnalysis(BoardPainter::Input &in, const GameController &c, const PositionState &shown, bool variation,
                 BoardPainter::List<double> &ownershipCache)
{
    if (!c.reviewing() && c.showTerritory() && shown.positionEval && shown.positionEval->ownership) {
        const auto &values = *shown.positionEval->ownership;
        if (!ownershipCache || *ownershipCache != values)
            ownershipCache = std::make_shared<const std::vector<double>>(values);
        in.ownership = ownershipCache;
    }
    if (variation)
        return;
    if (!shown.suggestions.empty()) {
        std::vector<BoardPainter::Suggestion> marks;
        for (const MoveSuggestion &s : shown.suggestions)
            marks.push_back({s.order, s.point});
        in.suggestions = shared(std::move(marks));
    }
    if (!shown.pinnedSuggestions.empty())
        in.pinned = shared(shown.pinnedSuggestions);
}

// The shown variation's stones, numbered on from the game's moves.
void addVariation(BoardPainter::Input &in, const GameController &c, std::unordered_set<Point> &numbered)
{
    auto stones = c.variationStones();
    for (NumberedStone &s : stones) {
        s.step += c.variationOffset();  // the printed numbers continue the game's numbering
        numbered.insert(s.point);
    }
    in.variation = shared(std::move(stones));
    in.replacedPoint = c.variationReplacedPoint();
}

// The numbers of a trial's moves (the review's or the game's), or of the set-up's.
void addMoveNumbers(BoardPainter::Input &in, const GameController &c, std::unordered_set<Point> &numbered)
{
    std::optional<std::vector<MoveNumberMark>> numbers;
    if (c.reviewing()) {
        if (c.reviewTrialActive())
            numbers = c.reviewTrialMoves();
    } else if (c.trialActive()) {
        numbers = c.trialMoves();
    } else {
        numbers = c.setupMoveNumbers();
    }
    for (const MoveNumberMark &m : c.reviewing() ? c.reviewTrialMoves() : c.trialMoves())
        numbered.insert(m.point);
    if (numbers)
        in.moveNumbers = shared(std::move(*numbers));
}

// The stones' labels, on every stone that carries no number or mark yet.
void addStoneLabels(BoardPainter::Input &in, const GameController &c, std::unordered_set<Point> &numbered)
{
    if (c.stoneLabelMode() == StoneLabelMode::none)
        return;
    if (c.reviewing())
        if (const auto last = c.reviewTrialLastMove())
            numbered.insert(*last);
    if (in.lastMove)
        numbered.insert(*in.lastMove);
    in.labels = shared(c.stoneLabels(numbered));
}

}  // namespace

BoardPainter::Input boardPainterInput(const GameController &c, BoardPainter::List<double> &ownershipCache)
{
    const GoGame &game = *c.game();
    const bool variation = !c.variationMoves().empty();
    BoardPainter::Input in;
    in.board = c.reviewing() && c.reviewGame() ? &c.reviewGame()->board() : &game.board();
    // The marks of the position on the board: while reviewing, the review board's own (its last
    // move, review trial included), never those of the main game's position.
    const PositionState &shown = c.shownPosition();
    in.lastMove = shown.lastMove;
    in.pendingPoint = shown.pendingMove;
    in.pendingColor = game.toPlay();
    addAnalysis(in, c, shown, variation, ownershipCache);
    std::unordered_set<Point> numbered;  // points that already carry a number or a mark
    if (variation)
        addVariation(in, c, numbered);
    addMoveNumbers(in, c, numbered);
    addStoneLabels(in, c, numbered);
    return in;
}

void dispatchBoardTap(GameController &c, QPointF position, QSizeF canvas)
{
    const auto point = BoardPainter::pointAt(position, canvas, c.size());
    if (c.setupMode()) {
        if (point)
            c.setupStoneAt(point->x, point->y);
        return;
    }
    if (!c.variationMoves().empty()) {
        c.stopVariation();  // wherever the tap lands, also off the grid
        return;
    }
    if (!point)
        return;
    if (!c.reviewing())
        c.startShown(c.tapPoint(*point), QStringLiteral("落子"));
    else if (c.reviewTrialActive())
        c.startShown(c.reviewTrialPlay(*point), QStringLiteral("试下落子"));
}
