// What belongs to a position (the last-move mark, the captures, the evaluation, suggestions,
// pinned marks, a count not accepted, a pending move) goes with it: no operation that changes the
// position leaves a mark of the one before on the board.

#include "controller_fixture.h"
#include "game_controller_test_seam.h"

using testsupport::runTask;

namespace {

Point P(int x, int y)
{
    return Point{x, y};
}

}  // namespace

class PositionMarks : public ControllerTest {
protected:
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
    }

    // Study: a problem of two stones, committed with Black to move, and two moves played on it.
    void problemWithTwoMovesPlayed()
    {
        run(c->enterStudy());
        c->setupStoneAt(3, 3);
        c->setSetupBrush(Stone::white);
        c->setupStoneAt(15, 15);
        runTask(c->commitSetup(Stone::black));
        ASSERT_TRUE(play(9, 3));
        ASSERT_TRUE(play(9, 15));
    }

    bool marksShown() const
    {
        return !c->suggestions().empty() || !c->pinnedSuggestions().empty() || c->pinnedKey() || c->positionEval()
               || c->judgeResult() || c->pendingMove();
    }

    void expectNoMarks()
    {
        EXPECT_TRUE(c->suggestions().empty());
        EXPECT_TRUE(c->pinnedSuggestions().empty());
        EXPECT_FALSE(c->pinnedKey());
        EXPECT_FALSE(c->positionEval());
        EXPECT_FALSE(c->judgeResult());
        EXPECT_FALSE(c->pendingMove());
    }
};

// 重来 brings the problem's start back without the marks the abandoned line was given.
TEST_F(PositionMarks, RestartingAProblemLeavesNothingOfTheAbandonedLine)
{
    struct Case {
        const char *name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"suggestions and a pinned card",
         [this] {
             run(c->requestSuggestions());
             c->pinSuggestions(1, {{0, P(10, 10)}});
         }},
        {"the territory map and its lead", [this] { run(c->requestAnalysis()); }},
        {"a judgement", [this] { run(c->requestJudge()); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        problemWithTwoMovesPlayed();
        k.ask();
        ASSERT_TRUE(marksShown());
        c->restartProblem();
        EXPECT_TRUE(c->game()->moves().empty());
        expectNoMarks();
        EXPECT_FALSE(c->lastMove());
        checkEngineInStep();
    }
}

// A pass and an undo change the position as a move does: the pinned marks, a count and a pending
// point of the position left go with it.
TEST_F(PositionMarks, APassOrAnUndoLeavesNoMarkOfThePositionLeft)
{
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"pass", [this] { run(c->pass()); }},
        {"undo", [this] { run(c->undo()); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        freePlayWithEngine();
        ASSERT_TRUE(play(3, 3));
        ASSERT_TRUE(play(15, 15));
        run(c->requestJudge());
        c->pinSuggestions(1, {{0, P(10, 10)}});
        c->setConfirmMove(true);
        run(c->tapPoint(P(9, 9)));
        ASSERT_TRUE(c->judgeResult() && c->positionEval() && c->pinnedKey() && c->pendingMove());
        k.change();
        expectNoMarks();
        checkEngineInStep();
    }
}

// A count made inside a trial belongs to a position of the trial: taking a trial move back or
// leaving the trial drops it.
TEST_F(PositionMarks, LeavingATrialOrTakingATrialMoveBackDropsACountMadeInIt)
{
    struct Case {
        const char *name;
        std::function<void()> back;
    };
    const Case cases[] = {
        {"trial undo", [this] { run(c->trialUndo()); }},
        {"leaving the trial", [this] { run(c->exitTrial()); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        run(c->warmUpEngine());
        ASSERT_TRUE(play(3, 3));
        run(c->startTrial(P(15, 3)));
        ASSERT_EQ(c->game()->moves().size(), 4u);  // the AI answered the trial move
        run(c->requestJudge());
        ASSERT_TRUE(c->judgeResult());
        k.back();
        EXPECT_EQ(c->game()->moves().size(), 2u);
        expectNoMarks();
        EXPECT_FALSE(c->isOver());
        checkEngineInStep();
    }
}

namespace {

std::optional<Point> lastPoint(const GoGame &game)
{
    return game.moves().empty() ? std::nullopt : game.moves().back().point;
}

}  // namespace

// Every operation that changes the position leaves the position's state as a fresh position of
// the new board has it (the whole value compared, so a field added later is covered too), with
// the last-move mark the operation gives.
TEST_F(PositionMarks, EveryOperationThatChangesThePositionLeavesAFreshPositionsState)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> change;
        // The last-move mark after the change; the game's last move when none is given.
        std::function<std::optional<Point>()> lastMove;
    };
    const auto none = [] { return std::optional<Point>(); };
    const auto freePlay = [this] { freePlayWithEngine(); };
    const auto vsAi = [this] { run(c->warmUpEngine()); };
    const auto inTrial = [this] {
        freePlayWithEngine();
        ASSERT_TRUE(play(3, 3));
        run(c->startTrial(P(15, 15)));
        ASSERT_TRUE(play(15, 3));
    };
    const auto problem = [this] { problemWithTwoMovesPlayed(); };
    const auto settingUp = [this] {
        freePlayWithEngine();
        ASSERT_TRUE(play(3, 3));
        c->enterSetup();
        c->setupStoneAt(9, 9);
    };
    const Case cases[] = {
        {"a move", freePlay, [this] { ASSERT_TRUE(play(10, 10)); }, nullptr},
        {"the AI's answer", vsAi, [this] { ASSERT_TRUE(play(3, 3)); }, nullptr},
        {"a pass", freePlay, [this] { run(c->pass()); }, none},
        {"the AI's pass", vsAi,
         [this] {
             hub.genMoveScript.push_back({EngineMove{std::nullopt, false}});
             ASSERT_TRUE(play(3, 3));
         },
         none},
        {"an undo", freePlay, [this] { run(c->undo()); }, none},
        {"a trial move", freePlay, [this] { run(c->startTrial(P(10, 10))); }, nullptr},
        {"a trial move taken back", inTrial, [this] { run(c->trialUndo()); }, nullptr},
        {"leaving a trial", inTrial, [this] { run(c->exitTrial()); }, none},
        {"restarting a problem", problem, [this] { c->restartProblem(); }, none},
        {"entering set-up", freePlay, [this] { c->enterSetup(); }, none},
        {"cancelling a set-up", settingUp, [this] { c->cancelSetup(); }, [] { return std::optional(P(3, 3)); }},
        {"committing a set-up", settingUp, [this] { runTask(c->commitSetup(Stone::white)); }, none},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        k.arrange();
        if (!c->setupMode()) {
            ASSERT_TRUE(play(4, 4));
            ASSERT_TRUE(play(16, 16));
            run(c->requestSuggestions());
            run(c->requestJudge());
        }
        c->pinSuggestions(7, {{0, P(10, 3)}});
        c->setConfirmMove(true);
        run(c->tapPoint(P(11, 3)));
        ASSERT_TRUE(c->pinnedKey() && c->pendingMove());
        k.change();
        const std::optional<Point> mark = k.lastMove ? k.lastMove() : lastPoint(*c->game());
        EXPECT_TRUE(GameControllerTestSeam::gameState(*c).position == PositionState::of(*c->game(), mark));
        EXPECT_EQ(c->lastMove(), mark);
        expectNoMarks();
        checkEngineInStep();
    }
}

// Review has a position of its own on its board: every move of the cursor or of a review trial
// gives it a fresh state, and the main game's marks are not shown over it.
TEST_F(PositionMarks, EveryMoveOfTheReviewBoardGivesItAFreshPositionsState)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(play(4, 4));
    c->pinSuggestions(7, {{0, P(10, 3)}});
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    const std::function<void()> steps[] = {
        [] {},
        [this] { c->reviewSeek(1); },
        [this] { c->reviewStep(1); },
        [this] { run(c->reviewStartTrial()); },
        [this] { run(c->reviewTrialPlay(P(10, 10))); },
        [this] { run(c->reviewTrialUndo()); },
        [this] { run(c->reviewExitTrial()); },
        [this] { c->reviewSeek(0); },
    };
    int step = 0;
    for (const auto &change : steps) {
        SCOPED_TRACE(step++);
        change();
        const GoGame &board = *c->reviewGame();
        EXPECT_TRUE(GameControllerTestSeam::reviewState(*c).position == PositionState::of(board, lastPoint(board)));
        EXPECT_TRUE(&c->shownPosition() == &GameControllerTestSeam::reviewState(*c).position);
        EXPECT_EQ(c->shownPosition().lastMove, c->reviewTrialActive() ? c->reviewTrialLastMove() : lastPoint(board));
    }
    run(c->exitReview());
    EXPECT_EQ(c->pinnedKey(), 7);  // the main game's marks are its own again
    EXPECT_TRUE(&c->shownPosition() == &GameControllerTestSeam::gameState(*c).position);
}
