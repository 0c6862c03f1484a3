// Engine requests: judgement, final count, position analysis, suggestions and the quiet analyses.
#include "controller_fixture.h"
#include "game_controller_test_seam.h"

#include "toolkit/tasks.h"

#include <cmath>

using testsupport::runTask;

// Drives the controller's engine requests through the fixture and compares their results with the
// engine work recorded in hub.log. Requests are coroutines: run() takes one to its end, while a
// task kept in a variable stays under way, so that the test can look at the controller or change
// it in between. Switches on the hub hold or script the engine's answers. A test clears the log
// just before a step that must ask the engine for nothing, so an empty log proves that a request
// was refused or answered from a kept result.
class RequestsTest : public ControllerTest {
protected:
    // In free play no AI answer follows a stone, so the position stays exactly as the test played
    // it. The ASSERT leaves only this helper when it fails, not the test that called it.
    void freePlayWithEngine()
    {
        run(c->warmUpEngine());
        run(c->setMode(GameMode::freePlay));
        ASSERT_TRUE(c->engineReady());
    }
    int count(const QString &entry) const { return int(hub.log.count(entry)); }
};

TEST_F(RequestsTest, AJudgementRunsOnceAtATimeAndNotOnAFinishedGame)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    // Kept rather than run: the flag is already up when the call returns, so the second request
    // meets one in progress.
    auto first = c->requestJudge();
    EXPECT_TRUE(c->positionBusy());
    run(c->requestJudge());  // refused while the first runs
    run(std::move(first));
    EXPECT_EQ(count(QStringLiteral("evaluate")), 1);
    ASSERT_TRUE(c->judgeResult());
    EXPECT_TRUE(c->judgeResult()->ownership.has_value());
    // The judgement also fills the position evaluation, and both must give the same lead.
    EXPECT_EQ(c->positionEval()->blackLead, c->judgeResult()->blackLead);
    EXPECT_TRUE(c->showTerritory());
    EXPECT_FALSE(c->positionBusy());
    checkEngineInStep();

    c->resign();
    // Cleared after the resignation, and the old result is dismissed next, so anything found below
    // could come only from the new request.
    hub.log.clear();
    c->dismissJudge();
    run(c->requestJudge());
    EXPECT_TRUE(hub.log.isEmpty());
    EXPECT_FALSE(c->judgeResult());
}

TEST_F(RequestsTest, FinalScoreOnlyAfterTwoPassesWithoutJudgement)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    run(c->pass());
    run(c->ensureFinalScore());  // one pass only
    EXPECT_FALSE(c->judgeResult());
    run(c->pass());
    run(c->ensureFinalScore());
    ASSERT_TRUE(c->judgeResult());
    EXPECT_EQ(c->judgeResult()->visits, 0);
    // The lone black stone gives Black all 361 points of the 19x19 board; less the komi that is
    // 353.5.
    EXPECT_DOUBLE_EQ(c->judgeResult()->blackLead, 361 - 7.5);
    EXPECT_TRUE(c->judgeResult()->ownership.has_value());
    hub.log.clear();
    run(c->ensureFinalScore());  // a judgement exists
    EXPECT_TRUE(hub.log.isEmpty());
}

// The screen closes while the final count waits for the engine to start: the count ends without
// touching the controller that went.
TEST_F(RequestsTest, AFinalCountWaitingForTheEngineEndsQuietlyWhenTheControllerGoes)
{
    run(c->setMode(GameMode::freePlay));
    run(c->pass());
    run(c->pass());
    ASSERT_TRUE(c->isOver());
    hub.holdStart = true;
    bool ended = false;
    // The coroutine reaches `ended` through this closure, so the closure must outlive it. As a
    // local of the test it does, up to the final wait.
    auto count = [&ended](GameController *controller) -> QCoro::Task<> {
        co_await controller->ensureFinalScore();
        ended = true;
    };
    toolkit::startDetached(count(c.get()), "final count");
    ASSERT_TRUE(waitFor([&] { return hub.engines.size() == 1; }));  // its start is held
    // The hub's pointer goes first, so that it does not point to a destroyed controller when the
    // start is released.
    hub.controller = nullptr;
    c.reset();
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return ended; }));
}

TEST_F(RequestsTest, AFinalScoreNoBoardCanHoldIsCountedByArea)
{
    // 9x9, komi 7.5: Black's lead lies within -88.5 .. 73.5. Black D4 and White F6, then two
    // passes: the area count is 1 - 1 - 7.5.
    const double area = -7.5;
    // Both bounds are inclusive: 73.5 is 81 - 7.5 and is shown as it is, while 76.5 lies beyond it
    // and gives way to the area count of -7.5.
    const struct {
        const char *what;
        double engineSays;
        double shown;
    } cases[] = {
        {"a plausible lead", 12.5, 12.5},
        {"Black holds every point", 73.5, 73.5},
        {"White holds every point", -88.5, -88.5},
        {"beyond Black's whole board", 76.5, area},
        {"beyond White's whole board", -89.5, area},
        {"not a number", std::nan(""), area},
        {"infinite", HUGE_VAL, area},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // Set before the game is played, so the count at the end of this row gets this row's
        // answer.
        hub.finalScoreAnswer = row.engineSays;
        run(c->newGame(9));
        freePlayWithEngine();
        ASSERT_TRUE(play(3, 5));
        ASSERT_TRUE(play(5, 3));
        run(c->pass());
        run(c->pass());
        run(c->ensureFinalScore());
        ASSERT_TRUE(c->judgeResult());
        EXPECT_DOUBLE_EQ(c->judgeResult()->blackLead, row.shown);
    }
}

TEST_F(RequestsTest, PositionAnalysisShowsTheEvaluationAndLogsIt)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    // Planted so that the checks below can show that the analysis removes both the pinned points
    // and their key.
    c->pinSuggestions(7, {PinnedSuggestion{0, Point{4, 4}}});
    run(c->requestAnalysis());
    ASSERT_TRUE(c->positionEval());
    EXPECT_TRUE(c->showTerritory());
    EXPECT_TRUE(c->pinnedSuggestions().empty());
    EXPECT_FALSE(c->pinnedKey());
    EXPECT_EQ(c->events().back().text, QStringLiteral("点了形势判断：黑胜率 50%，黑领先约 0.0 目"));
    // Its deep analysis is kept for the coach.
    ASSERT_TRUE(c->deepAnalysis());
    hub.log.clear();
    EXPECT_TRUE(runTask(c->quietDeepAnalyze()).has_value());
    EXPECT_TRUE(hub.log.isEmpty());
}

TEST_F(RequestsTest, AFailedRequestReportsItsFailureAndClearsItsFlag)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    // The request must be under way before the engine dies; otherwise this would test starting a
    // request without an engine.
    auto request = c->requestAnalysis();
    engine().die(3);  // while the request waits for the engine
    run(std::move(request));
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->startsWith(QStringLiteral("形势判断失败：")));
    EXPECT_FALSE(c->positionBusy());
    // The count of foreground jobs must return to zero on the failure path too, not just after a
    // success.
    EXPECT_EQ(GameControllerTestSeam::background(*c).foregroundJobs, 0);
}

TEST_F(RequestsTest, SuggestionsOnlyOnTheHumansTurnAndWithoutTheEvaluation)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(c->engineReady());
    // Holding the generated move freezes the game on the AI's turn, which gives the request below
    // a stable moment to be refused.
    hub.holdGenMove = true;
    auto move = c->humanPlay(Point{3, 3});
    ASSERT_TRUE(waitFor([&] { return engine().holding(); }));  // White to move: the AI's turn
    hub.log.clear();
    run(c->requestSuggestions());
    EXPECT_FALSE(c->suggesting());
    EXPECT_TRUE(hub.log.filter(QStringLiteral("analyze")).isEmpty());
    // The hold is lifted before the release, so that later moves are not held as well.
    hub.holdGenMove = false;
    engine().releaseHeld();
    ASSERT_TRUE(runTask(std::move(move)));
    ASSERT_TRUE(waitFor([&] { return !c->aiThinking() && c->isHumanTurn(); }));

    // Territory is switched on first, so that finding it off afterwards shows that the request
    // turned it off.
    if (!c->showTerritory())
        c->toggleTerritory();
    run(c->requestSuggestions());
    ASSERT_EQ(c->suggestions().size(), 1u);
    EXPECT_FALSE(c->positionEval());
    EXPECT_FALSE(c->showTerritory());
    EXPECT_EQ(c->events().back().text, QStringLiteral("点了 AI 支招，推荐 ① ")
                                           + QString::fromStdString(coordLabel(c->suggestions()[0].point, 19)));
    checkEngineInStep();
}

TEST_F(RequestsTest, QuietDeepAnalysisIsCachedPerPosition)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    EXPECT_TRUE(runTask(c->quietDeepAnalyze()).has_value());
    EXPECT_TRUE(runTask(c->quietDeepAnalyze()).has_value());
    // Two calls on one position cost a single analysis; the second is answered from the kept
    // result.
    EXPECT_EQ(count(QStringLiteral("analyze 3")), 1);
    ASSERT_TRUE(play(15, 15));
    EXPECT_FALSE(c->deepAnalysis());
    EXPECT_TRUE(runTask(c->quietDeepAnalyze()).has_value());
    EXPECT_EQ(count(QStringLiteral("analyze 3")), 2);
    // The colour to move is part of the position.
    run(c->pass());
    EXPECT_FALSE(c->deepAnalysis());
    // Nothing on the screen changed.
    EXPECT_FALSE(c->positionEval());
    EXPECT_TRUE(c->suggestions().empty());
    // The caller gets the evaluation with ownership, but the controller's own positionEval() must
    // stay empty.
    const auto eval = runTask(c->quietEvaluate());
    ASSERT_TRUE(eval);
    EXPECT_TRUE(eval->ownership.has_value());
    EXPECT_FALSE(c->positionEval());
}

TEST_F(RequestsTest, AResultForAPositionTheGameHasLeftIsNotKept)
{
    freePlayWithEngine();
    ASSERT_TRUE(play(3, 3));
    // Started before the next stone, so its result belongs to the position with one stone, not the
    // one on the board when it arrives.
    auto request = c->requestSuggestions();
    ASSERT_TRUE(c->suggesting());
    ASSERT_TRUE(play(15, 15));  // the user moves on while the engine thinks
    run(std::move(request));
    EXPECT_TRUE(c->suggestions().empty());
    EXPECT_FALSE(c->deepAnalysis());
    EXPECT_FALSE(c->suggesting());
}

TEST_F(RequestsTest, LocalProblems)
{
    run(c->setMode(GameMode::freePlay));
    EXPECT_FALSE(c->isLocalProblem());  // no set-up
    struct Row {
        const char *what;
        std::vector<Point> stones;
        bool local;
    } rows[] = {
        {"corner shape", {{0, 0}, {1, 2}, {3, 1}}, true},
        {"eight columns apart", {{0, 0}, {8, 0}}, false},
        {"seven apart", {{0, 0}, {7, 7}}, true},
        {"too many", {}, false},
    };
    // Fills a 5x5 block in the corner. Its stones are at most four lines apart, so the number of
    // stones, 25, is what rules it out, not the distance.
    for (int i = 0; i < 25; ++i)
        rows[3].stones.push_back(Point{i % 5, i / 5});
    for (const Row &r : rows) {
        c->enterSetup();
        for (const Point &p : r.stones)
            c->setupStoneAt(p.x, p.y);
        runTask(c->commitSetup(Stone::black));
        EXPECT_EQ(c->isLocalProblem(), r.local) << r.what;
    }
}
