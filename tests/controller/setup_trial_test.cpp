// Set-up, study and trial play against the test engine.
#include "controller_fixture.h"
#include "fake_move_facts.h"
#include "game_controller_test_seam.h"

#include "toolkit/completer.h"

using testsupport::runTask;

namespace {

// Gives an empty string when nothing has been logged, so a comparison fails cleanly instead of
// calling back() on an empty container.
QString lastEvent(const GameController &c)
{
    return c.events().empty() ? QString() : c.events().back().text;
}

}  // namespace

// Tests that skip freePlay() stay in the fixture's starting mode, where the AI answers: one human
// move there adds two moves to the game. In free play the test makes the moves of both colours
// itself.
class SetupTest : public ControllerTest {
protected:
    void freePlay() { run(c->setMode(GameMode::freePlay)); }
};

TEST_F(SetupTest, BrushPlacesReplacesAndErases)
{
    freePlay();
    int sounds = 0;
    setHook(&GameController::Hooks::onStonePlaced, [&] { ++sounds; });
    c->enterSetup();
    // The brush has not been set yet, so this stone relies on set-up starting with black. The
    // "black on black erases" row would fail otherwise.
    c->setupStoneAt(3, 3);
    c->setSetupBrush(Stone::white);
    c->setupStoneAt(4, 4);
    c->setSetupBrush(Stone::black);

    // The rows share one board and run in order: the first puts a black stone on (5, 5) and the
    // fifth erases it. The edit field says whether the board changes, and an undo entry, a
    // notification and a new position epoch must all agree with it.
    struct Row {
        const char *what;
        Stone brush;
        int x, y;
        Stone after;
        bool edit;
    } rows[] = {
        {"black on empty", Stone::black, 5, 5, Stone::black, true},
        {"black on black erases", Stone::black, 3, 3, Stone::empty, true},
        {"black on white replaces", Stone::black, 4, 4, Stone::black, true},
        {"eraser on empty does nothing", Stone::empty, 7, 7, Stone::empty, false},
        {"eraser on a stone", Stone::empty, 5, 5, Stone::empty, true},
        {"off the board", Stone::black, 19, 3, Stone::empty, false},
        {"negative point", Stone::white, -1, 0, Stone::empty, false},
    };
    for (const Row &r : rows) {
        c->setSetupBrush(r.brush);
        // The baselines are read after the brush is set, so whatever a brush change does is not
        // counted as part of the edit.
        const auto undoDepth = GameControllerTestSeam::setupState(*c).undo.size();
        const int epoch = c->game()->positionEpoch();
        const int before = notifications;
        const int soundsBefore = sounds;
        c->setupStoneAt(r.x, r.y);
        EXPECT_EQ(c->game()->board().stoneAt(r.x, r.y), r.after) << r.what;
        EXPECT_EQ(GameControllerTestSeam::setupState(*c).undo.size(), undoDepth + (r.edit ? 1 : 0)) << r.what;
        EXPECT_EQ(notifications > before, r.edit) << r.what;
        EXPECT_EQ(c->game()->positionEpoch() != epoch, r.edit) << r.what;
        // Only an edit that leaves a stone makes a sound. Black replacing white counts 1, while an
        // erasure is an edit but counts 0.
        EXPECT_EQ(sounds - soundsBefore, r.edit && r.after != Stone::empty ? 1 : 0) << r.what;
    }
}

TEST_F(SetupTest, UndoKeepsTheLatestSixtyEditsAndClearingAnEmptyBoardAddsNone)
{
    freePlay();
    c->enterSetup();
    // The 61 points are all different, running from (0, 0) to (3, 3) for i = 60 (60 % 19 and 60 /
    // 19). A repeated point would erase its stone instead of adding one.
    for (int i = 0; i < 61; ++i)
        c->setupStoneAt(i % 19, i / 19);
    EXPECT_EQ(GameControllerTestSeam::setupState(*c).undo.size(), 60u);
    int undone = 0;
    while (c->canUndoSetup()) {
        c->undoSetup();
        ++undone;
    }
    EXPECT_EQ(undone, 60);
    // The first edit can no longer be taken back.
    EXPECT_EQ(c->game()->board().stoneCount(), 1);
    // Of 61 edits the oldest entry was dropped, so 60 undos lead back to the board after the first
    // edit, not to an empty one.
    EXPECT_EQ(c->game()->board().stoneAt(0, 0), Stone::black);

    c->setupStoneAt(0, 0);  // erase: the board is empty again
    // The erasure above is an edit with its own undo entry, so the depth has to be read after it
    // for the no-op clear to be measured alone.
    const auto depth = GameControllerTestSeam::setupState(*c).undo.size();
    c->clearSetupBoard();
    EXPECT_EQ(GameControllerTestSeam::setupState(*c).undo.size(), depth);
    c->setupStoneAt(9, 9);
    c->clearSetupBoard();
    EXPECT_EQ(c->game()->board().stoneCount(), 0);
    // Clearing a board that holds stones is one undoable edit, unlike the clear of the empty board
    // above.
    c->undoSetup();
    EXPECT_EQ(c->game()->board().stoneAt(9, 9), Stone::black);
}

TEST_F(SetupTest, CommitRemovesGroupsWithoutLibertiesOfBothColours)
{
    freePlay();
    c->enterSetup();
    // A black stone in the corner with no liberty, and a black-white pair both without liberties.
    c->setSetupBrush(Stone::white);
    c->setupStoneAt(1, 0);
    c->setupStoneAt(0, 1);
    c->setSetupBrush(Stone::black);
    // Both neighbours of the corner are white, so this stone has no liberty. Set-up lets it stand;
    // only the commit takes it off, while the two white stones keep their liberties and stay.
    c->setupStoneAt(0, 0);
    const auto removed = runTask(c->commitSetup(Stone::black));
    EXPECT_EQ(removed, (std::vector<Point>{Point{0, 0}}));
    EXPECT_FALSE(c->setupMode());
    EXPECT_TRUE(c->game()->hasSetup());
    EXPECT_EQ(c->game()->board().stoneAt(0, 0), Stone::empty);
    EXPECT_EQ(c->game()->board().stoneCount(), 2);
    EXPECT_TRUE(c->setupMoveNumbers().has_value());
    EXPECT_TRUE(runTask(c->commitSetup(Stone::black)).empty());  // outside set-up: nothing
}

TEST_F(SetupTest, PressingDoneTwiceCommitsOnce)
{
    freePlay();
    ASSERT_TRUE(play(3, 3));
    toolkit::Completer<bool> upload;
    int hookCalls = 0;
    setHook(&GameController::Hooks::beforeGameChange, [&]() -> QCoro::Task<> {
        ++hookCalls;
        co_await upload;
    });
    c->enterSetup();
    c->setupStoneAt(9, 9);
    std::optional<std::vector<Point>> first;
    // The pointers are passed as parameters because a coroutine copies those into its own frame.
    // The optional tells a commit still waiting (no value) from one that finished and removed
    // nothing (an empty vector).
    auto commitAndKeep = [](GameController *c, std::optional<std::vector<Point>> *out) -> QCoro::Task<> {
        *out = co_await c->commitSetup(Stone::white);
    };
    // A QCoro task starts running when it is called, so this commit has already reached the hook
    // and is waiting on the upload when the second one begins.
    auto firstCommit = commitAndKeep(c.get(), &first);
    const auto second = runTask(c->commitSetup(Stone::black));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(hookCalls, 1);
    upload.complete(true);
    run(std::move(firstCommit));
    ASSERT_TRUE(first.has_value());
    // White comes from the first commit; the second one's Black must leave no trace. The move list
    // is empty because the committed position replaces the game that held the move at (3, 3).
    EXPECT_EQ(c->game()->toPlay(), Stone::white);
    EXPECT_EQ(c->game()->board().stoneAt(9, 9), Stone::black);
    EXPECT_TRUE(c->game()->moves().empty());
}

TEST_F(SetupTest, ANewGameThatArrivesDuringASetUpEndsIt)
{
    // The new game waits (its upload hook) while the player starts setting up the old board.
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    ASSERT_EQ(c->game()->moves().size(), 2u);
    toolkit::Completer<bool> upload;
    setHook(&GameController::Hooks::beforeGameChange, [&]() -> QCoro::Task<> { co_await upload; });
    // The new game runs as far as the hook and stops there, which leaves the old board in place
    // for the set-up that follows.
    auto newGame = c->newGame();
    c->enterSetup();
    c->setupStoneAt(9, 9);
    upload.complete(true);
    run(std::move(newGame));
    EXPECT_FALSE(c->setupMode());
    EXPECT_FALSE(c->canUndoSetup());
    EXPECT_EQ(c->game()->board().stoneCount(), 0);
    // Cancelling now does nothing: the old game's board never lands on the new one.
    c->cancelSetup();
    EXPECT_EQ(c->game()->board().stoneCount(), 0);
    // The hook refers to a local completer. With it removed, the play below no longer depends on
    // the upload.
    setHook(&GameController::Hooks::beforeGameChange, nullptr);
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(c->game()->board().stoneCount(), 2);
    checkEngineInStep();
}

TEST_F(SetupTest, ATakeBackThatWaitedLeavesASetUpBegunMeanwhileAlone)
{
    // A background job holds the engine, so a take-back first waits for it to stop; the player
    // starts setting up in that time.
    FakeMoveFacts facts;
    GameControllerTestSeam::setMoveFactsSource(*c, facts.source(hub));
    run(c->warmUpEngine());
    freePlay();
    c->setBackgroundEnabled(true);
    // The take-back has already started when it is passed in, since c->undo() runs before the
    // lambda's body. The moves argument is the full count from before it: a take-back that resumes
    // during a set-up must change neither the set-up board nor the game behind it.
    auto takeBackDuringSetUp = [&](QCoro::Task<> takeBack, std::size_t moves) {
        c->enterSetup();
        c->setupStoneAt(0, 8);
        facts.hold = false;
        facts.open();
        run(std::move(takeBack));
        EXPECT_TRUE(c->setupMode());
        EXPECT_EQ(c->game()->board().stoneCount(), 1);
        c->cancelSetup();
        EXPECT_EQ(c->game()->moves().size(), moves);
        EXPECT_EQ(c->game()->board().stoneCount(), int(moves));
        // Waits until no background job is left, so that the next round starts from rest. An
        // ASSERT in a lambda leaves only the lambda, not the test.
        ASSERT_TRUE(waitFor([&] {
            const BackgroundAnalyzer::State &bg = GameControllerTestSeam::background(*c);
            return !bg.running && !bg.jobEnd;
        }));
    };
    // Set before the moves so that the background job they lead to is caught at the gate.
    facts.hold = true;
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    ASSERT_TRUE(waitFor([&] { return facts.atGate(); }));
    takeBackDuringSetUp(c->undo(), 2);

    facts.hold = true;
    run(c->startTrial(Point{4, 4}));
    ASSERT_TRUE(waitFor([&] { return facts.atGate(); }));
    // Two game moves and the trial's first make three, and all three must survive.
    takeBackDuringSetUp(c->trialUndo(), 3);
}

TEST_F(SetupTest, CancelRestoresTheBoardAndLastMove)
{
    freePlay();
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(15, 15));
    c->enterSetup();
    EXPECT_EQ(c->game()->board().stoneCount(), 0);
    // Set-up hides the game's last move along with its stones; cancelling has to bring back both.
    EXPECT_FALSE(c->lastMove());
    c->setupStoneAt(9, 9);
    c->cancelSetup();
    EXPECT_FALSE(c->setupMode());
    EXPECT_EQ(c->game()->board().stoneAt(9, 9), Stone::empty);
    EXPECT_EQ(c->game()->board().stoneAt(15, 15), Stone::white);
    EXPECT_EQ(c->lastMove(), (Point{15, 15}));
    EXPECT_TRUE(play(4, 4));
    EXPECT_EQ(c->game()->moves().size(), 3u);
}

TEST_F(SetupTest, CommitWithWhiteInVsAiMakesTheHumanWhiteAndTheAiWaits)
{
    hub.strictTurns = false;  // the engine learns the side to move from the first move
    run(c->warmUpEngine());
    ASSERT_TRUE(c->engineReady());
    c->enterSetup();
    c->setupStoneAt(3, 3);
    runTask(c->commitSetup(Stone::white));
    EXPECT_EQ(c->humanColor(), Stone::white);
    EXPECT_EQ(c->game()->toPlay(), Stone::white);
    // The log is joined so that a genmove for either colour is found. The AI must not move until
    // the human, now White, has played.
    EXPECT_FALSE(hub.log.join(' ').contains(QStringLiteral("genmove")));
    EXPECT_TRUE(hub.log.contains(QStringLiteral("setposition 1")));
    EXPECT_TRUE(play(15, 15));  // the human's move, then the AI answers as Black
    EXPECT_TRUE(hub.log.contains(QStringLiteral("genmove B")));
}

TEST_F(SetupTest, RestartProblemShowsTheSetupWithNoCaptures)
{
    run(c->enterStudy());
    EXPECT_TRUE(c->studyMode());
    EXPECT_TRUE(c->setupMode());
    EXPECT_EQ(c->mode(), GameMode::freePlay);
    c->setSetupBrush(Stone::white);
    c->setupStoneAt(1, 0);
    runTask(c->commitSetup(Stone::black));
    // Black captures the white stone in the corner.
    ASSERT_TRUE(play(0, 0));
    // Moves alternate in free play, so White's turns are spent far away while Black fills (0, 0),
    // (2, 0) and (1, 1), the three neighbours of the white stone at (1, 0).
    ASSERT_TRUE(play(10, 10));
    ASSERT_TRUE(play(2, 0));
    ASSERT_TRUE(play(10, 11));
    ASSERT_TRUE(play(1, 1));
    EXPECT_EQ(c->capturedByBlack(), 1);
    // Goes back to the committed set-up rather than to an empty board, so the captured stone
    // returns and both capture counts drop to zero.
    c->restartProblem();
    EXPECT_EQ(c->game()->board().stoneAt(1, 0), Stone::white);
    EXPECT_EQ(c->game()->board().stoneCount(), 1);
    EXPECT_EQ(c->capturedByBlack(), 0);
    EXPECT_EQ(c->capturedByWhite(), 0);
    EXPECT_TRUE(c->game()->moves().empty());

    c->studyNextProblem();
    EXPECT_TRUE(c->setupMode());
    EXPECT_EQ(c->game()->board().stoneCount(), 0);
    // Cancelling the next problem's set-up returns to the problem before it.
    c->cancelSetup();
    EXPECT_EQ(c->game()->board().stoneAt(1, 0), Stone::white);
}

TEST_F(SetupTest, TrialMovesAreNumberedFromTheTrialsStart)
{
    freePlay();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(play(i, i % 2 == 0 ? 18 : 17));
    run(c->startTrial(Point{3, 15}));  // D4
    EXPECT_TRUE(c->trialActive());
    EXPECT_EQ(lastEvent(*c), QStringLiteral("开始试下，第一手 D4"));
    // The trial start is the number of moves played before it, so the trial's own numbering begins
    // again at 1.
    EXPECT_EQ(c->trialStart(), 10);
    ASSERT_TRUE(play(15, 3));  // Q16
    run(c->pass());
    ASSERT_TRUE(play(2, 16));  // C3
    // The pass has no point to mark, and the latest move, C3, is not among the marks either. The
    // exit event below does name C3.
    EXPECT_EQ(c->trialMoves(), (std::vector<MoveNumberMark>{{Point{3, 15}, 1}, {Point{15, 3}, 2}}));
    run(c->exitTrial());
    EXPECT_FALSE(c->trialActive());
    EXPECT_EQ(c->game()->moves().size(), 10u);
    EXPECT_EQ(lastEvent(*c), QStringLiteral("退出试下，撤回了试的 黑 D4、白 Q16、白 C3"));
    EXPECT_TRUE(c->trialMoves().empty());
}

TEST_F(SetupTest, LeavingATrialOfPassesNamesNoMove)
{
    freePlay();
    ASSERT_TRUE(play(3, 3));
    run(c->startTrial(Point{3, 3}));  // occupied: refused, trial stays on with no move
    EXPECT_TRUE(c->trialActive());
    EXPECT_EQ(c->toastMessage(), QStringLiteral("该点已有子"));
    run(c->pass());
    run(c->exitTrial());
    // With no stone to name, the event falls back on a general word for moves.
    EXPECT_EQ(lastEvent(*c), QStringLiteral("退出试下，撤回了试的 着法"));
    EXPECT_EQ(c->game()->moves().size(), 1u);
}

TEST_F(SetupTest, TrialUndoInVsAiTakesBackPairsOnTheEngineToo)
{
    ASSERT_TRUE(play(3, 3));  // the AI answers
    ASSERT_EQ(c->game()->moves().size(), 2u);
    run(c->startTrial(Point{15, 15}));
    ASSERT_TRUE(play(15, 3));
    // The first exchange, the trial's opening move and this one each bring an answer: 2 + 2 + 2.
    ASSERT_EQ(c->game()->moves().size(), 6u);
    hub.log.clear();
    run(c->trialUndo());
    EXPECT_EQ(c->game()->moves().size(), 4u);
    EXPECT_TRUE(hub.log.contains(QStringLiteral("undo 2")));
    run(c->trialUndo());
    EXPECT_EQ(c->game()->moves().size(), 2u);
    // Two moves remain, the count at which the trial began, so trial undo may not reach into the
    // real game.
    EXPECT_FALSE(c->canTrialUndo());
    EXPECT_EQ(hub.log.count(QStringLiteral("undo 2")), 2);
    checkEngineInStep();
    run(c->exitTrial());
    EXPECT_FALSE(c->trialActive());
}

TEST_F(SetupTest, ExitTrialIsRefusedWhileTheAiAnswers)
{
    ASSERT_TRUE(play(3, 3));
    run(c->startTrial(Point{15, 15}));
    hub.holdGenMove = true;
    auto move = c->humanPlay(Point{15, 3});
    // Waits until the engine is really holding its answer; otherwise the exit could come before
    // the AI's turn.
    ASSERT_TRUE(waitFor([&] { return engine().holding(); }));
    run(c->exitTrial());
    EXPECT_TRUE(c->trialActive());
    hub.holdGenMove = false;
    engine().releaseHeld();
    EXPECT_TRUE(runTask(std::move(move)));
    run(c->exitTrial());
    EXPECT_FALSE(c->trialActive());
    // Once the answer is in, leaving withdraws both trial exchanges, from six moves back to two.
    EXPECT_EQ(c->game()->moves().size(), 2u);
    checkEngineInStep();
}

TEST_F(SetupTest, ANewGameEndsTheTrial)
{
    freePlay();
    run(c->startTrial(Point{3, 3}));
    ASSERT_TRUE(c->trialActive());
    run(c->newGame());
    EXPECT_FALSE(c->trialActive());
    EXPECT_EQ(c->trialStart(), 0);
    EXPECT_TRUE(c->trialMoves().empty());
}
