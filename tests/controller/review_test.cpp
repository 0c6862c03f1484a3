// Review mode, the engine's candidates, the lines shown in review and the review trial, against
// the test engine. After each step the engine must hold the review line it is said to hold.
#include "controller_fixture.h"
#include "game_controller_test_seam.h"

using testsupport::runTask;

// Exercises review mode, in which a cursor moves over a recorded game while the one engine is
// borrowed to examine positions of that line. Lookups bring the engine to the cursor, and
// engineBelief() tells how many review moves the controller thinks it holds, with -1 when it is on
// no review position. The tests compare that belief with the moves the test engine really has.
// They enter review first, then seek, show variations or play a trial, and on leaving check that
// the engine is back in step with the game or that review state is gone.
class ReviewTest : public ControllerTest {
protected:
    // Free play is needed by playLine(): with an AI opponent its answers would come in between the
    // moves.
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
    }
    // Moves at (i, 2) and (i, 4) by turns, with a pass as move `passAt` (1-based; 0: none).
    void playLine(int n, int passAt = 0)
    {
        // A pass uses up its number: with passAt 10, column 10 stays empty and move 11 goes to
        // (11, 2).
        for (int i = 1; i <= n; ++i) {
            if (i == passAt)
                run(c->pass());
            else
                ASSERT_TRUE(play(i, i % 2 ? 2 : 4));
        }
    }
    // The engine holds the first moves of the review line the controller believes it holds.
    void expectEngineOnReviewLine()
    {
        // With no review position believed there is nothing to compare and this passes silently.
        // Tests that need the engine on the line therefore also check reviewPos() themselves.
        if (GameControllerTestSeam::engineBelief(*c).reviewPos() < 0 || !c->reviewGame())
            return;
        const auto &held = engine().position().moves();
        // During a trial the line is the trial's own game, which has moves the record lacks.
        // Otherwise it is the full record.
        const auto &line = c->reviewTrialActive() ? c->reviewGame()->moves() : c->reviewMoves();
        // Must come before the loop and end the helper on a mismatch, because the loop indexes
        // `held` up to this length.
        ASSERT_EQ(int(held.size()), GameControllerTestSeam::engineBelief(*c).reviewPos());
        for (int i = 0; i < GameControllerTestSeam::engineBelief(*c).reviewPos(); ++i) {
            EXPECT_EQ(held[std::size_t(i)].color, line[std::size_t(i)].color) << i;
            EXPECT_EQ(held[std::size_t(i)].point, line[std::size_t(i)].point) << i;
        }
    }
    int count(const QString &entry) const { return int(hub.log.count(entry)); }
};

TEST_F(ReviewTest, EnteringNeedsMovesAndAnAnalysis)
{
    run(c->setMode(GameMode::freePlay));
    run(c->enterReview());
    EXPECT_FALSE(c->reviewing());
    playLine(3);
    // Only one start fails, so the same call succeeds when it is repeated below.
    hub.failStarts = 1;
    run(c->enterReview());  // the analysis cannot start the engine
    EXPECT_FALSE(c->reviewing());
    EXPECT_TRUE(c->errorMessage().has_value());
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    EXPECT_EQ(c->reviewCursor(), 3);
    EXPECT_EQ(c->reviewTotal(), 3);
    EXPECT_EQ(c->shownPosition().lastMove, (Point{3, 2}));
    // One analysis for each position: the empty board and the ones after moves 1, 2 and 3.
    EXPECT_EQ(c->analyses().size(), 4u);
}

TEST_F(ReviewTest, SeekingClampsAndClearsTheVariation)
{
    freePlayWithEngine();
    playLine(5);
    run(c->enterReview());
    struct Row {
        // Targets outside the record are pulled to its ends: -3 gives 0 and 99 gives 5. There are
        // no captures or passes in this line, so the stones equal the cursor.
        int to, cursor, stones;
    } rows[] = {{-3, 0, 0}, {2, 2, 2}, {99, 5, 5}, {4, 4, 4}};
    for (const Row &r : rows) {
        // Started again in each row, so that every seek has a running variation to clear.
        c->startVariation({Point{10, 10}, Point{11, 11}, Point{12, 12}}, Stone::black, QStringLiteral("t"));
        c->reviewSeek(r.to);
        EXPECT_EQ(c->reviewCursor(), r.cursor);
        EXPECT_EQ(c->reviewGame()->board().stoneCount(), r.stones);
        EXPECT_FALSE(c->showingVariation());
        EXPECT_FALSE(c->variationPlaying());
    }
    c->reviewStep(-10);
    EXPECT_EQ(c->reviewCursor(), 0);
    c->reviewStep(2);
    EXPECT_EQ(c->reviewCursor(), 2);
    EXPECT_EQ(c->shownPosition().lastMove, (Point{2, 4}));
}

TEST_F(ReviewTest, CandidatesAreAskedOncePerPosition)
{
    freePlayWithEngine();
    playLine(4);
    run(c->enterReview());
    c->reviewSeek(2);
    run(c->reviewShowVariation());
    ASSERT_TRUE(c->showingVariation());
    EXPECT_EQ(count(QStringLiteral("analyze 3")), 1);
    expectEngineOnReviewLine();
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), 2);
    ASSERT_EQ(c->variationCandidates().size(), 1u);
    const VariationCandidate first = c->variationCandidates()[0];
    // After two moves Black is to play, so the candidate's first stone is black.
    EXPECT_EQ(first.first, Stone::black);
    EXPECT_EQ(GameControllerTestSeam::variationTitle(*c), QStringLiteral("复盘第 2 手后 AI 的第 1 个候选 ")
                                                              + QString::fromStdString(coordLabel(first.point, 19))
                                                              + QStringLiteral(" 的后续变化"));
    // Stopping takes the line off the board but keeps the candidates, so showing it again costs no
    // analysis.
    c->stopVariation();
    run(c->reviewShowVariation());
    c->selectVariationCandidate(0);
    c->selectVariationCandidate(5);  // no such candidate: nothing
    EXPECT_EQ(count(QStringLiteral("analyze 3")), 1);
    EXPECT_TRUE(c->showingVariation());
    // Another position asks again; the engine steps back along the line.
    c->reviewSeek(1);
    run(c->reviewShowVariation());
    EXPECT_EQ(count(QStringLiteral("analyze 3")), 2);
    // The engine held two moves and needs one, so a single undo is enough; the log check below
    // shows it was done that way.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), 1);
    expectEngineOnReviewLine();
    EXPECT_TRUE(hub.log.contains(QStringLiteral("undo 1")));
}

TEST_F(ReviewTest, RecommendationAndActualLineMarkWhatTheyReplace)
{
    freePlayWithEngine();
    // Twelve moves with a pass as the tenth, so that the actual line has something to stop at.
    playLine(12, 10);
    run(c->enterReview());
    run(c->reviewShowRecommendedBefore(1));
    // The advice before move 1 belongs to the empty board, so the cursor goes to 0, and the
    // replaced point is where move 1 was played.
    EXPECT_EQ(c->reviewCursor(), 0);
    EXPECT_FALSE(c->loadingRecommendedAt());
    ASSERT_TRUE(c->showingVariation());
    EXPECT_EQ(c->variationReplacedPoint(), (Point{1, 2}));
    EXPECT_EQ(c->variationOffset(), 0);
    EXPECT_FALSE(c->variationIsActual());
    expectEngineOnReviewLine();

    // The actual line from move 3 stops before the pass at move 10.
    c->reviewShowActualFrom(3);
    EXPECT_EQ(c->reviewCursor(), 2);
    // Moves 3 to 9, which makes seven. The offset of 2 checked below makes the first of them show
    // as number 3.
    EXPECT_EQ(c->variationMoves().size(), 7u);
    EXPECT_EQ(c->variationFirstColor(), Stone::black);
    EXPECT_TRUE(c->variationIsActual());
    EXPECT_EQ(c->variationOffset(), 2);
    EXPECT_EQ(GameControllerTestSeam::variationTitle(*c),
              QStringLiteral("实战从第 3 手起的实际进程（棋盘上标的是整局手数）"));
    // From move 1: at most 8 stones.
    c->reviewShowActualFrom(1);
    // Moves 1 to 9 come before the pass, so here it is the limit of eight that cuts the line, not
    // the pass.
    EXPECT_EQ(c->variationMoves().size(), 8u);
    // Move 10 is a pass: only the cursor moves.
    c->reviewShowActualFrom(10);
    EXPECT_EQ(c->reviewCursor(), 9);
    EXPECT_FALSE(c->showingVariation());
}

TEST_F(ReviewTest, TrialMovesAreAnsweredAndTakenBackInPairs)
{
    freePlayWithEngine();
    playLine(4);
    run(c->enterReview());
    c->reviewSeek(2);
    run(c->reviewStartTrial());
    ASSERT_TRUE(c->reviewTrialActive());
    EXPECT_EQ(GameControllerTestSeam::reviewTrialStart(*c), 2);
    int sounds = 0;
    GameController::Hooks hooks;
    // Counts the stones placed, so that the answer of the engine is seen to sound as well as the
    // user's move.
    hooks.onStonePlaced = [&] { ++sounds; };
    c->setHooks(hooks);
    run(c->reviewTrialPlay(Point{10, 10}));
    EXPECT_EQ(c->reviewGame()->moves().size(), 4u);  // the user's move and the engine's answer
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), 4);
    expectEngineOnReviewLine();
    // Two moves were added, but there is just one mark, for the user's own stone.
    EXPECT_EQ(c->reviewTrialMoves(), (std::vector<MoveNumberMark>{{Point{10, 10}, 1}}));
    run(c->reviewTrialPlay(Point{10, 10}));  // occupied: ignored
    EXPECT_EQ(c->reviewGame()->moves().size(), 4u);
    EXPECT_FALSE(c->reviewBusy());

    // One undo takes back the answer together with the move it answered, for the engine as well:
    // from four moves to two.
    run(c->reviewTrialUndo());
    EXPECT_EQ(c->reviewGame()->moves().size(), 2u);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), 2);
    expectEngineOnReviewLine();
    // Back at the trial's first position there is nothing left to take back; the moves before it
    // belong to the record.
    EXPECT_FALSE(c->canReviewTrialUndo());

    // An engine that resigns plays nothing: one move to take back.
    hub.genMoveScript.push_back({EngineMove{std::nullopt, true}});
    run(c->reviewTrialPlay(Point{12, 12}));
    EXPECT_EQ(c->reviewGame()->moves().size(), 3u);
    expectEngineOnReviewLine();
    // With no answer on the board the undo must remove one move, not two, or it would cut into the
    // record.
    run(c->reviewTrialUndo());
    EXPECT_EQ(c->reviewGame()->moves().size(), 2u);
    expectEngineOnReviewLine();

    run(c->reviewTrialPlay(Point{12, 12}));
    run(c->reviewExitTrial());
    EXPECT_FALSE(c->reviewTrialActive());
    EXPECT_EQ(c->reviewGame()->moves().size(), 2u);
    // Leaving the trial returns the board to the two moves of the record, while the engine's place
    // is marked as unknown.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), -1);
    // The next engine step replays the line.
    run(c->reviewShowVariation());
    expectEngineOnReviewLine();
}

TEST_F(ReviewTest, TheCursorAndExitWaitForAReviewRequest)
{
    freePlayWithEngine();
    playLine(4);
    run(c->enterReview());
    // Kept under way, so that the seek and the exit below arrive while review is busy.
    auto lookup = c->reviewShowVariation();
    ASSERT_TRUE(c->reviewBusy());
    c->reviewSeek(1);
    // The seek was dropped, not put off: the cursor is still at the last move, and the exit
    // message below names move 4 as well.
    EXPECT_EQ(c->reviewCursor(), 4);
    run(c->exitReview());
    EXPECT_TRUE(c->reviewing());
    run(std::move(lookup));
    EXPECT_FALSE(c->reviewBusy());
    run(c->exitReview());
    EXPECT_FALSE(c->reviewing());
    EXPECT_EQ(c->events().back().text, QStringLiteral("退出复盘（最后停在第 4 手）"));
}

TEST_F(ReviewTest, LeavingReviewInVsAiReplaysTheGameAndLetsTheAiMoveWhenDue)
{
    // Each stone is answered by the AI, so these two calls make a game of four moves.
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(5, 5));
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    c->reviewSeek(1);
    run(c->reviewShowVariation());  // takes the engine to the review position
    // While the engine is on a review position it does not count as in step with the game; a move
    // asked for now would be for the wrong board.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
    run(c->exitReview());
    EXPECT_FALSE(c->reviewing());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), -1);
    checkEngineInStep();
    // The whole game is on the engine again. After four moves it is the human's turn, so the AI
    // adds none.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 4);
    EXPECT_EQ(c->game()->toPlay(), c->humanColor());
}

TEST_F(ReviewTest, LeavingTheReviewOfAReviewOnlyRecordStartsANewGame)
{
    run(c->setMode(GameMode::freePlay));
    run(c->importSgf(QStringLiteral("(;GM[1]SZ[9]KM[7.5];B[cc];W[gg];B[cg])"), Stone::black, true));
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    EXPECT_EQ(c->reviewTotal(), 3);
    // The imported moves do not become a game to play on: the exit leaves an empty board that is
    // no longer a record.
    run(c->exitReview());
    EXPECT_FALSE(c->reviewing());
    EXPECT_FALSE(c->isRecord());
    EXPECT_TRUE(c->game()->moves().empty());
}

TEST_F(ReviewTest, MoveFactsAreComputedOncePerMoveAndLeaveTheEngineOnThatMove)
{
    freePlayWithEngine();
    // The background finds facts for the first move only.
    const QString firstFacts = QStringLiteral("第 1 手的背景事实");
    // Replaces the source before the background work is switched on, so that all facts found there
    // come from this function.
    GameControllerTestSeam::setMoveFactsSource(
        *c,
        [this](const std::vector<Move> &moves, int n,
               const std::function<bool()> &) -> QCoro::Task<std::optional<MoveFactsResult>> {
            // `n` counts from 1, so move n is at index n - 1.
            const Move move = moves[std::size_t(n) - 1];
            // The move is played on the engine even when no facts are returned, so the engine
            // holds it in both cases.
            co_await hub.engines.back()->playMove(move.color, move.point);
            if (n != 1)
                co_return std::nullopt;
            co_return MoveFactsResult{QStringLiteral("第 1 手的背景事实"), std::nullopt, std::nullopt};
        });
    c->setBackgroundEnabled(true);
    playLine(4, 3);
    // Waits for the whole background to come to rest, not just for the first facts. Work still
    // going on would add entries to the log that is compared below.
    ASSERT_TRUE(waitFor([&] {
        const BackgroundAnalyzer::State &bg = GameControllerTestSeam::background(*c);
        return c->liveFactsAt(1) && bg.queue.empty() && !bg.running && !bg.jobEnd;
    }));
    c->setBackgroundEnabled(false);
    EXPECT_FALSE(runTask(c->reviewMoveFacts(2)));  // not in review
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());

    // The log length serves as the measure: if it has not grown, the calls did not use the engine.
    const int before = int(hub.log.size());
    for (int n : {0, 3, 5})  // before the record, a pass, past the end
        EXPECT_FALSE(runTask(c->reviewMoveFacts(n))) << n;
    // The record is the game: the background's facts are taken as they are.
    EXPECT_EQ(runTask(c->reviewMoveFacts(1)), firstFacts);
    EXPECT_EQ(int(hub.log.size()), before);

    // The background returned nothing for move 2, so these facts have to be worked out now, and
    // the engine ends on that move.
    const std::optional<QString> second = runTask(c->reviewMoveFacts(2));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isEmpty());
    EXPECT_FALSE(c->reviewBusy());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), 2);
    expectEngineOnReviewLine();
    EXPECT_TRUE(c->eventsBrief().contains(QStringLiteral("在复盘里听了第 2 手的讲解")));

    const int afterFirst = int(hub.log.size());
    // The second request gets the same text from the cache, with no new entry in the log.
    EXPECT_EQ(runTask(c->reviewMoveFacts(2)), second);
    EXPECT_EQ(int(hub.log.size()), afterFirst);

    run(c->exitReview());
    // The cache lasts only as long as the review.
    EXPECT_TRUE(GameControllerTestSeam::reviewState(*c).factsCache.empty());
}

TEST_F(ReviewTest, MoveFactsWithoutAWorkingEngineGiveNothingAndFreeTheReview)
{
    freePlayWithEngine();
    playLine(4);
    run(c->enterReview());
    ASSERT_TRUE(c->reviewing());
    // The engine dies and cannot be started again.
    hub.failStarts = 100;
    // Dies after failStarts is set, so no attempt to replace it can succeed.
    engine().die();
    EXPECT_FALSE(runTask(c->reviewMoveFacts(3)));
    EXPECT_FALSE(c->reviewBusy());
    // A failure must not be kept as an answer, or asking again for this move would find it.
    EXPECT_TRUE(GameControllerTestSeam::reviewState(*c).factsCache.empty());
    // The engine that held the line is gone, so no position may be claimed for it.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).reviewPos(), -1);
}
