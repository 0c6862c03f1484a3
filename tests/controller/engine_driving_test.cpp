// The AI's turn and the engine's life against the in-process test engine: the shared start, the
// start notices, crashes with one restart, stale answers, illegal answers and failures.

#include "controller_fixture.h"
#include "game_controller_test_seam.h"

#include "toolkit/tasks.h"

using EngineDriving = ControllerTest;

namespace {

// Starts `operation` without waiting for it; `done` is set once it has returned.
template <typename T>
void startFlagged(QCoro::Task<T> operation, bool &done)
{
    auto flagged = [](QCoro::Task<T> running, bool &flag) -> QCoro::Task<> {
        co_await std::move(running);
        flag = true;
    };
    toolkit::startDetached(flagged(std::move(operation), done), "test");
}

}  // namespace

TEST_F(EngineDriving, ConcurrentRequestsShareOneStart)
{
    hub.holdStart = true;
    bool warmed = false, played = false;
    startFlagged(c->warmUpEngine(), warmed);
    startFlagged(c->humanPlay(Point{3, 3}), played);
    ASSERT_TRUE(waitFor([&] { return c->aiThinking(); }));
    EXPECT_EQ(hub.engines.size(), 1u);
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return warmed && played; }));
    EXPECT_EQ(hub.engines.size(), 1u);
    EXPECT_EQ(GameControllerTestSeam::engineBuilds(*c), 1);
    EXPECT_EQ(c->game()->moves().size(), 2u);
    EXPECT_EQ(engine().rank.profile, QStringLiteral("rank_3d"));
}

TEST_F(EngineDriving, NoticesOnlyForAStartSomebodyWaitsFor)
{
    GameControllerTestSeam::setStartNoticeDelays(*c, std::chrono::milliseconds(1), std::chrono::milliseconds(2));
    hub.holdStart = true;
    bool warmed = false;
    startFlagged(c->warmUpEngine(), warmed);
    testsupport::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_FALSE(c->engineStartingNotice());  // the silent warm-up shows nothing
    bool played = false;
    startFlagged(c->humanPlay(Point{3, 3}), played);
    ASSERT_TRUE(waitFor([&] { return c->engineStartingNotice() && c->engineFirstRunNotice(); }));
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return warmed && played; }));
    EXPECT_FALSE(c->engineStartingNotice());
    EXPECT_FALSE(c->engineFirstRunNotice());
}

TEST_F(EngineDriving, AFailedStartIsTriedAgainByTheNextRequest)
{
    hub.failStarts = 1;
    EXPECT_TRUE(play(3, 3));  // the human move is played, the AI's turn cannot start
    EXPECT_EQ(c->game()->moves().size(), 1u);
    EXPECT_FALSE(c->aiThinking());
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->contains(QStringLiteral("找不到 AI 引擎")));
    EXPECT_FALSE(c->engineReady());
    EXPECT_TRUE(hub.engines.front()->stopped);  // what was started is stopped
    // The AI is due but idle: the next tap on the board asks it again.
    EXPECT_FALSE(play(4, 4));
    EXPECT_EQ(c->game()->moves().size(), 2u);
    EXPECT_EQ(hub.engines.size(), 2u);
    EXPECT_FALSE(c->errorMessage());
    EXPECT_TRUE(play(4, 4));
}

// A start that fails before its first wait (the program or a network missing, a folder that
// cannot be written) is shown by every path that asks for the engine, and the next one tries again.
TEST_F(EngineDriving, AStartThatFailsAtOnceIsShownAndTriedAgain)
{
    hub.failStartsAtOnce = true;
    struct Case {
        const char *name;
        std::function<QCoro::Task<>()> ask;
        QString shown;
    };
    const QString missing = QStringLiteral("GoEngineException: 找不到 AI 引擎");
    const Case cases[] = {
        {"warm-up", [this] { return c->warmUpEngine(); }, missing},
        {"the AI's turn",
         [this]() -> QCoro::Task<> {
             co_await c->humanPlay(Point{3, 3});
         },
         missing},
        {"a request", [this] { return c->requestAnalysis(); }, missing},
        {"back to vsAI",
         [this]() -> QCoro::Task<> {
             co_await c->setMode(GameMode::freePlay);
             co_await c->setMode(GameMode::vsAI);
         },
         missing},
        {"the restart after a crash",
         [this]() -> QCoro::Task<> {
             hub.failStarts = 0;
             co_await c->humanPlay(Point{3, 3});
             hub.genMoveScript.push_back({EngineMove{}, true});
             hub.failStarts = 1;
             co_await c->humanPlay(Point{4, 4});
         },
         // The restart's own failure first.
         QStringLiteral("找不到 AI 引擎（AI 引擎意外退出，自动重启也没成功）。请到「意见反馈」提交一次并附带诊断日志，"
                        "我们来查。")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        hub.failStarts = 1;
        run(k.ask());
        EXPECT_EQ(c->errorMessage(), k.shown);
        EXPECT_FALSE(GameControllerTestSeam::engineStatus(*c));
        EXPECT_FALSE(GameControllerTestSeam::startUnderWay(*c));
        EXPECT_FALSE(c->aiThinking());
        EXPECT_FALSE(c->engineStartingNotice());
        EXPECT_EQ(hub.failStarts, 0);
        // The next request starts the engine.
        run(c->setMode(GameMode::vsAI));
        run(c->warmUpEngine());
        EXPECT_TRUE(c->engineReady());
        EXPECT_FALSE(c->errorMessage());
    }
}

TEST_F(EngineDriving, CrashOnGenmoveRestartsReplaysAndRetries)
{
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(4, 4));
    hub.genMoveScript.push_back({EngineMove{}, true});
    ASSERT_TRUE(play(5, 5));
    EXPECT_EQ(hub.engines.size(), 2u);
    EXPECT_TRUE(hub.engines.front()->stopped);
    EXPECT_EQ(c->game()->moves().size(), 6u);
    EXPECT_FALSE(c->errorMessage());
    EXPECT_FALSE(c->engineRestarting());
    EXPECT_FALSE(c->aiThinking());
    // The new engine was given the whole game before the retried genmove.
    EXPECT_EQ(engine().position().moves().size(), 6u);
    checkEngineInStep();
}

// Two exits in one turn end it, and say why: the engine's own last error line first (a GPU
// backend out of memory at every first search), the exit after it.
TEST_F(EngineDriving, TwoCrashesInOneTurnEndIt)
{
    ASSERT_TRUE(play(3, 3));
    const QString reason = QStringLiteral("CUDA Error: out of memory");
    hub.genMoveScript.push_back(testsupport::TestEngineHub::Answer::death(134, reason));
    hub.genMoveScript.push_back(testsupport::TestEngineHub::Answer::death(134, reason));
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(c->game()->moves().size(), 3u);
    EXPECT_EQ(c->errorMessage(), QStringLiteral("AI 引擎连续两次意外退出：AI 引擎进程崩溃了（信号 6）：") + reason
                                     + QStringLiteral("。请到「意见反馈」提交一次并附带诊断日志，我们来查。"));
    ASSERT_TRUE(c->errorFailure());
    EXPECT_EQ(*c->errorFailure(), EngineFailure::exit(134, reason));
    EXPECT_FALSE(c->aiThinking());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
    // The next tap asks the AI again, with a new engine.
    EXPECT_FALSE(play(9, 9));
    EXPECT_EQ(c->game()->moves().size(), 4u);
    EXPECT_EQ(hub.engines.size(), 3u);

    // Without a reason the exit is said alone.
    hub.genMoveScript.push_back({EngineMove{}, true});
    hub.genMoveScript.push_back({EngineMove{}, true});
    ASSERT_TRUE(play(10, 10));
    EXPECT_EQ(c->errorMessage(),
              QStringLiteral("AI 引擎连续两次意外退出：AI 引擎进程已退出（退出码 9）。请到「意见反馈」"
                             "提交一次并附带诊断日志，我们来查。"));
}

// A restart that cannot start says why it could not: the new start's own failure.
TEST_F(EngineDriving, ARestartThatCannotStartSaysSo)
{
    ASSERT_TRUE(play(3, 3));
    hub.genMoveScript.push_back({EngineMove{}, true});
    hub.failStarts = 1;
    hub.startFailure = EngineFailure::exit(1, QStringLiteral("Could not open log file: Permission denied"));
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(c->errorMessage(),
              QStringLiteral("AI 引擎意外退出，自动重启也没成功：AI 引擎进程已退出（退出码 1）：Could not open log "
                             "file: Permission denied。请到「意见反馈」提交一次并附带诊断日志，我们来查。"));
    EXPECT_EQ(c->errorFailure(), hub.startFailure);
    EXPECT_FALSE(c->engineReady());
    EXPECT_FALSE(c->aiThinking());
}

// Recovery follows the failure's kind, never its words: only an exited process is started again.
TEST_F(EngineDriving, RecoveryFollowsTheKindOfTheFailure)
{
    struct Case {
        const char *name;
        EngineFailure failure;
        std::size_t engines;
    };
    const Case cases[] = {
        {"an exit", EngineFailure::exit(9, QStringLiteral("Segmentation fault")), 2},
        {"a message that reads like an exit", EngineFailure::message(QStringLiteral("AI 引擎进程已退出 (code 9)")), 1},
        {"a refusal", EngineFailure::refusal(QStringLiteral("illegal move")), 1},
        {"a reply past its time limit", EngineFailure::timeout(QStringLiteral("genmove b"), std::chrono::minutes(2)),
         1},
        {"a reply past its size limit",
         EngineFailure::overflow(EngineFailure::Stream::replyLines, 10000, QStringLiteral("genmove b")), 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        makeController();
        const std::size_t before = hub.engines.size();
        hub.genMoveScript.push_back(testsupport::TestEngineHub::Answer::failing(test.failure));
        play(3, 3);
        EXPECT_EQ(hub.engines.size() - before, test.engines);
        if (test.engines == 1) {
            EXPECT_EQ(c->errorMessage(), QStringLiteral("AI 走子失败：GoEngineException: ") + test.failure.text());
            EXPECT_EQ(c->errorFailure(), test.failure);
        } else {
            EXPECT_FALSE(c->errorMessage());
        }
    }
}

TEST_F(EngineDriving, OtherFailuresAreShownWithTheirText)
{
    hub.genMoveScript.push_back({EngineMove{}, false, true});
    ASSERT_TRUE(play(3, 3));
    EXPECT_EQ(c->errorMessage(), QStringLiteral("AI 走子失败：GoEngineException: 搜索失败"));
    EXPECT_EQ(hub.engines.size(), 1u);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
}

TEST_F(EngineDriving, AnIllegalAiMoveIsNotRecordedAndForcesAReplay)
{
    ASSERT_TRUE(play(3, 3));
    hub.genMoveScript.push_back({EngineMove{Point{3, 3}, false}});  // occupied
    ASSERT_TRUE(play(4, 4));
    EXPECT_EQ(c->game()->moves().size(), 3u);
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->startsWith(QStringLiteral("AI 走子失败：")));
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
    hub.log.clear();
    EXPECT_FALSE(play(10, 10));  // the AI is asked again, after a full replay
    EXPECT_TRUE(hub.log.contains(QStringLiteral("newgame 19 7.5")));
    EXPECT_EQ(c->game()->moves().size(), 4u);
    checkEngineInStep();
}

// The player can always leave a game while the AI thinks: the wait ends at once, the engine it
// waited on is stopped, and a new one plays the next game.
TEST_F(EngineDriving, LeavingTheGameWhileTheAiThinksStopsItsEngine)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<>()> leave;
        std::size_t moves;  // after the leaving, and the AI's move when it is due
    };
    const Case cases[] = {
        {"a new game", [this] { return c->newGame(); }, 0},
        {"a switch to free play", [this] { return c->setMode(GameMode::freePlay); }, 0},
        {"the other colour", [this] { return c->setHumanColor(Stone::white); }, 1},
        {"a switch to free play and back",
         [this]() -> QCoro::Task<> {
             co_await c->setMode(GameMode::freePlay);
             co_await c->setMode(GameMode::vsAI);
         },
         4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        ASSERT_TRUE(play(3, 3));
        hub.holdGenMove = true;
        bool played = false;
        startFlagged(c->humanPlay(Point{4, 4}), played);
        ASSERT_TRUE(waitFor([&] { return engine().holding(); }));
        testsupport::TestEngine &silent = engine();
        hub.holdGenMove = false;

        run(k.leave());  // never released: the silent engine's answer is not waited for
        EXPECT_TRUE(silent.stopped);
        EXPECT_FALSE(c->aiThinking());
        ASSERT_TRUE(waitFor([&] { return played && c->engineReady() && !c->aiThinking(); }));
        EXPECT_FALSE(c->errorMessage());
        EXPECT_FALSE(c->engineRestarting());
        EXPECT_NE(&engine(), &silent);
        EXPECT_EQ(c->game()->moves().size(), k.moves);
        checkEngineInStep();
    }
}

// The AI's turn has the engine only while it holds the lease: once its move is in and another
// sequence has the engine, leaving the game stops nothing under that sequence.
TEST_F(EngineDriving, LeavingTheGameAfterTheAiMovedStopsNoEngineUnderAnotherSequence)
{
    ASSERT_TRUE(play(3, 3));
    hub.holdGenMove = true;
    bool played = false;
    startFlagged(c->humanPlay(Point{4, 4}), played);
    ASSERT_TRUE(waitFor([&] { return engine().holding(); }));
    // Another sequence queues for the engine behind the AI's move.
    QCoro::Task<toolkit::FifoLock::Guard> taking = GameControllerTestSeam::takeLease(*c);
    hub.holdGenMove = false;
    engine().releaseHeld();
    toolkit::FifoLock::Guard other = testsupport::runTask(std::move(taking));
    ASSERT_EQ(c->game()->moves().size(), 4u);  // the AI's move is in
    ASSERT_TRUE(c->aiThinking());              // its turn goes on to the live review, after the other
    testsupport::TestEngine &inUse = engine();

    bool renewed = false;
    startFlagged(c->newGame(), renewed);
    EXPECT_FALSE(inUse.stopped);
    EXPECT_TRUE(c->engineReady());
    other.release();
    ASSERT_TRUE(waitFor([&] { return played && renewed && !c->aiThinking(); }));
    EXPECT_EQ(&engine(), &inUse);
    EXPECT_TRUE(c->game()->moves().empty());
    checkEngineInStep();
}

// A turn still waiting for the engine's start when the game is left plays nothing into the game
// that took its place.
TEST_F(EngineDriving, ATurnWaitingForItsStartDropsItsAnswer)
{
    hub.holdStart = true;
    bool played = false, renewed = false;
    startFlagged(c->humanPlay(Point{4, 4}), played);
    ASSERT_TRUE(waitFor([&] { return c->aiThinking() && hub.engines.size() == 1; }));
    startFlagged(c->newGame(), renewed);
    EXPECT_TRUE(c->game()->moves().empty());  // the new game is in place at once
    EXPECT_FALSE(c->aiThinking());
    hub.holdStart = false;
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return played && renewed; }));
    EXPECT_TRUE(c->game()->moves().empty());  // the old game's answer was dropped
    EXPECT_FALSE(c->aiThinking());
    EXPECT_EQ(hub.engines.size(), 1u);
    EXPECT_TRUE(play(2, 2));
    EXPECT_EQ(c->game()->moves().size(), 2u);
    checkEngineInStep();
}

TEST_F(EngineDriving, PerformanceAndReadyReports)
{
    QStringList reports;
    setService(&GameController::Services::reportPerf,
               [&](const QString &kind, int visits, qint64) { reports << kind + QString::number(visits); });
    setService(&GameController::Services::reportEvent, [&](const QString &event, const QVariantMap &payload) {
        reports << event;
        EXPECT_TRUE(payload.contains(QStringLiteral("startupMs")));
    });
    ASSERT_TRUE(play(3, 3));
    EXPECT_EQ(reports, QStringList({"engine_ready", "move40"}));
    // Searches report the visits they reached, not the target they were given.
    hub.evaluateVisits = 1234;
    run(c->requestJudge());
    EXPECT_EQ(reports.last(), QStringLiteral("judge1234"));
}

// An engine that died between turns is started again by the next move; meanwhile the screen
// shows the restart, not the first start.
TEST_F(EngineDriving, AnEngineThatDiedBetweenTurnsIsARestart)
{
    ASSERT_TRUE(play(3, 3));
    engine().die();
    hub.holdStart = true;
    bool played = false;
    startFlagged(c->humanPlay(Point{4, 4}), played);
    ASSERT_TRUE(waitFor([&] { return hub.engines.size() == 2u; }));
    EXPECT_TRUE(c->engineRestarting());
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return played && !c->aiThinking(); }));
    EXPECT_FALSE(c->engineRestarting());
    EXPECT_EQ(c->game()->moves().size(), 4u);
    checkEngineInStep();

    // A first start is no restart.
    makeController();
    hub.holdStart = true;
    auto warm = [&]() -> QCoro::Task<> { co_await c->warmUpEngine(); };
    toolkit::startDetached(warm(), "test");
    ASSERT_TRUE(waitFor([&] { return hub.engines.size() == 3u; }));
    EXPECT_FALSE(c->engineRestarting());
    hub.releaseStart();
    ASSERT_TRUE(waitFor([&] { return c->engineReady(); }));
    // The warm-up goes on a little after the engine is ready: it ends before the controller goes.
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

// Without a human-imitation network the rank chosen stays in the picker but not in the record,
// neither the SGF nor the cloud's.
TEST_F(EngineDriving, RanksTheEngineCannotPlayStayOutOfTheRecord)
{
    struct Case {
        RankSupport support;
        bool named;
    };
    for (const Case &k : {Case{RankSupport::available, true}, Case{RankSupport::unknown, true},
                          Case{RankSupport::unavailable, false}}) {
        SCOPED_TRACE(int(k.support));
        makeController();  // an engine of its own
        hub.rankSupport = k.support;
        run(c->newGame(9));
        ASSERT_TRUE(play(3, 3));
        EXPECT_EQ(c->rankSupport(), k.support);
        EXPECT_EQ(c->rankUnavailable(), !k.named);
        EXPECT_EQ(c->rank().profile, QStringLiteral("rank_3d"));
        EXPECT_EQ(c->playedRank().has_value(), k.named);  // what the cloud record carries
        const QString sgf = c->exportSgf();
        EXPECT_EQ(sgf.contains(QStringLiteral("栖岚围棋 AI（业余3段）")), k.named) << qPrintable(sgf);
        EXPECT_TRUE(sgf.contains(QStringLiteral("PW[栖岚围棋 AI")));
    }
}

TEST_F(EngineDriving, RankGoesToAReadyEngine)
{
    ASSERT_TRUE(play(3, 3));
    const HumanRank strongest = humanRanks().back();
    run(c->setRank(strongest));
    EXPECT_EQ(engine().rank, strongest);
    EXPECT_EQ(c->rank(), strongest);
}
