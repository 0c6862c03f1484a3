// Every way the game is replaced leaves nothing of the game before it: the game's state after the
// path equals a freshly built one, compared as a whole so that a field added later is covered too;
// and the two player-visible faults of state left behind (a review-only record's flag that ends
// another user's game, a game handed over with the colour of the next one).

#include "controller_fixture.h"
#include "game_controller_test_seam.h"

#include <QDir>
#include <QFile>

namespace {

Point P(int x, int y)
{
    return Point{x, y};
}

// A finished record, opened for review only, with the user as White.
const QString reviewOnlyRecord = QStringLiteral("(;SZ[19]KM[6.5]RE[W+R];B[dd];W[pp];B[dp];W[pd])");

void storeUnfinished(const testsupport::TempHome &home, const QByteArray &json)
{
    const QString path = home.home() + QStringLiteral("/.quorvel/resume_game.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

}  // namespace

class GameStateReset : public ControllerTest {
protected:
    // A game with as much of its own state as the screen can give it: a loaded review-only record
    // with its result and focus, a cloud id, pinned marks, a trial begun on it, its whole-game
    // analysis, events in the coach's log, and review under way with a line shown.
    void leaveMuchBehind()
    {
        run(c->warmUpEngine());
        run(c->importSgf(reviewOnlyRecord, Stone::white, true));
        c->setCloudRecord(c->game().get(), 11, true);
        c->pinSuggestions(3, {{1, P(2, 2)}});
        run(c->startTrial(P(10, 10)));  // refused on the ended record, the trial stays on
        run(c->enterReview());
        c->reviewShowActualFrom(3);
        ASSERT_TRUE(c->isRecord() && c->reviewOnly() && c->recordResult() && c->reviewFocus() && c->pinnedKey());
        ASSERT_TRUE(c->trialActive() && !c->analyses().empty() && !c->events().empty());
        ASSERT_TRUE(c->reviewing());
        ASSERT_EQ(c->reviewCursor(), 2);
        ASSERT_TRUE(c->showingVariation() && c->variationPlaying());
    }

    // The game's state equals `expected` (the game object by identity), its session is `session`;
    // review, the variation player and the background hold nothing of the game before.
    void expectState(GameState expected, const GameSession &session)
    {
        expected.game = GameControllerTestSeam::gameState(*c).game;
        EXPECT_TRUE(GameControllerTestSeam::gameState(*c) == expected);
        EXPECT_TRUE(c->session() == session);
        EXPECT_TRUE(GameControllerTestSeam::reviewState(*c) == ReviewState{});
        EXPECT_TRUE(GameControllerTestSeam::variation(*c).line() == VariationLine{});
        EXPECT_FALSE(c->variationPlaying());
        EXPECT_TRUE(GameControllerTestSeam::background(*c).queue.empty());
        EXPECT_TRUE(GameControllerTestSeam::background(*c).facts.empty());
        // Field by field, for a readable failure of the fields that exist today.
        const GameState &s = GameControllerTestSeam::gameState(*c);
        EXPECT_EQ(s.humanColor, expected.humanColor);
        EXPECT_EQ(s.position.lastMove, expected.position.lastMove);
        EXPECT_EQ(s.isRecord, expected.isRecord);
        EXPECT_EQ(s.reviewOnly, expected.reviewOnly);
        EXPECT_EQ(s.recordResult, expected.recordResult);
        EXPECT_EQ(s.reviewFocus, expected.reviewFocus);
        EXPECT_EQ(s.cloudGameId, expected.cloudGameId);
        EXPECT_EQ(s.position.pinnedKey, expected.position.pinnedKey);
        EXPECT_EQ(c->events(), session.events);
        EXPECT_FALSE(c->trialActive());
        EXPECT_FALSE(c->isOver());
    }
};

TEST_F(GameStateReset, EveryPathThatReplacesTheGameLeavesNothingOfTheOldOne)
{
    struct Case {
        const char *name;
        std::function<void()> path;
        // The state the path must give (game object aside), from a freshly built value.
        std::function<GameState()> expected;
        // What the coach's log holds afterwards: only what the path itself logged.
        std::vector<CoachEvent> events;
        // What the new game's own AI turn covered in the live review: its opening move.
        bool aiOpened = false;
    };
    const Case cases[] = {
        {"new game",
         [this] {
             run(c->exitReview());
             run(c->newGame(9));
         },
         [] { return GameState::fresh(9, 7.5); },
         {}},
        {"taking the other colour",
         [this] {
             run(c->exitReview());
             run(c->setHumanColor(Stone::white));
         },
         [this] {
             // The AI has opened.
             GameState s = GameState::fresh(19, 7.5, Stone::white);
             s.position = PositionState::of(*c->game(), c->game()->moves().at(0).point);
             return s;
         },
         {},
         true},
        {"leaving review of a review-only record",
         [this] { run(c->exitReview()); },
         [] { return GameState::fresh(19, 7.5); },
         {}},
        {"opening another record",
         [this] { run(c->importSgf(QStringLiteral("(;SZ[9]KM[5.5])"))); },
         [] {
             GameState s = GameState::fresh(9, 5.5);
             s.isRecord = true;
             return s;
         },
         {{0, QStringLiteral("载入了一份棋谱（0 手）")}}},
        {"user switch", [this] { run(c->discardForUserSwitch()); }, [] { return GameState::fresh(19, 6.5); }, {}},
        {"restoring the unfinished game",
         [this] {
             storeUnfinished(home, R"j({"sgf":"(;SZ[9];B[cc])","boardSize":9,"mode":"freePlay"})j");
             ASSERT_TRUE(testsupport::runTask(c->restoreUnfinished()));
         },
         [] {
             GameState s = GameState::fresh(9, 7.5);
             s.position.lastMove = P(2, 2);
             return s;
         },
         {}},
        {"switching to a mode not played yet",
         [this] { run(c->setMode(GameMode::freePlay)); },
         [] { return GameState::fresh(19, 6.5); },
         {}},
        {"switching back to the mode played before",
         [this] {
             run(c->setMode(GameMode::freePlay));  // leaves the review-only record for a new game
             ASSERT_TRUE(play(4, 4));
             c->startVariation({P(5, 5)}, Stone::white, QStringLiteral("一条变化"));
             run(c->setMode(GameMode::vsAI));
         },
         [] { return GameState::fresh(19, 7.5); },
         {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        leaveMuchBehind();
        k.path();
        GameSession session;
        session.events = k.events;
        if (k.aiOpened) {
            session.liveAnalyses = c->session().liveAnalyses;
            session.liveMoves = c->game()->moves();
        }
        expectState(k.expected(), session);
        checkEngineInStep();
    }
}

// The coach's log tells the language model what happened in the game on the board: after a switch
// of mode it holds nothing of the game that was put aside.
TEST_F(GameStateReset, TheCoachsLogHoldsNothingOfTheGamePutAside)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    c->startVariation({P(4, 4), P(5, 5)}, Stone::black, QStringLiteral("一条变化"));
    ASSERT_FALSE(c->events().empty());
    run(c->setMode(GameMode::freePlay));
    EXPECT_TRUE(c->events().empty());
    ASSERT_TRUE(play(9, 9));
    c->startVariation({P(4, 4)}, Stone::white, QStringLiteral("另一条"));
    run(c->setMode(GameMode::vsAI));
    EXPECT_TRUE(c->events().empty());
    EXPECT_EQ(c->eventsBrief(), QString());
}

// An upload's answer comes after the player may have switched modes: its id belongs to the game
// that went up, never to the one shown when it arrives.
TEST_F(GameStateReset, ACloudRecordLandsOnItsOwnGameWhereverTheModesPutIt)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    const std::shared_ptr<const GoGame> played = c->game();
    run(c->setMode(GameMode::freePlay));
    c->setCloudRecord(played.get(), 7, true);
    EXPECT_FALSE(c->cloudGameId());
    EXPECT_FALSE(c->cloudUploaded());
    run(c->setMode(GameMode::vsAI));
    EXPECT_EQ(c->cloudGameId(), 7);
    EXPECT_TRUE(c->cloudUploaded());

    const GoGame gone(19, 7.5);
    c->setCloudRecord(&gone, 9, false);
    c->setCloudRecord(nullptr, 9, false);
    EXPECT_EQ(c->cloudGameId(), 7);
    EXPECT_TRUE(c->cloudUploaded());
}

TEST_F(GameStateReset, AModeKeepsItsWholeGameWhileTheOtherIsPlayed)
{
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    c->setCloudRecord(c->game().get(), 5, true);
    c->pinSuggestions(2, {{1, P(9, 9)}});
    const GameState before = GameControllerTestSeam::gameState(*c);
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(4, 4));
    run(c->setMode(GameMode::vsAI));
    EXPECT_TRUE(GameControllerTestSeam::gameState(*c) == before);
    checkEngineInStep();
}

// Signed in as one user, a cloud record opened for review only; then another user's game: leaving
// review of that game keeps it, whether it was begun after the switch or restored.
TEST_F(GameStateReset, AnotherUsersGameSurvivesLeavingReview)
{
    struct Case {
        const char *name;
        std::function<void()> nextUsersGame;
    };
    const Case cases[] = {
        {"played after the user switch",
         [this] {
             run(c->discardForUserSwitch());
             ASSERT_TRUE(play(3, 3));
             ASSERT_TRUE(play(15, 15));
         }},
        {"restored",
         [this] {
             storeUnfinished(home, R"j({"sgf":"(;SZ[19];B[dd];W[pp];B[dq];W[qd])","boardSize":19})j");
             ASSERT_TRUE(testsupport::runTask(c->restoreUnfinished()));
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        run(c->warmUpEngine());
        run(c->importSgf(reviewOnlyRecord, Stone::white, true));
        ASSERT_TRUE(c->reviewOnly());
        k.nextUsersGame();
        const std::vector<Move> played = c->game()->moves();
        ASSERT_EQ(played.size(), 4u);
        run(c->enterReview());
        ASSERT_TRUE(c->reviewing());
        run(c->exitReview());
        EXPECT_FALSE(c->reviewing());
        EXPECT_EQ(c->game()->moves(), played);
        EXPECT_FALSE(c->isRecord());
        EXPECT_FALSE(c->recordResult());
        EXPECT_FALSE(c->isOver());
    }
}

// Taking the other colour abandons the game: it is handed over (saved, uploaded) with the players
// as they were, and only the new game has the human on the other side.
TEST_F(GameStateReset, TakingTheOtherColourHandsTheOldGameOverAsPlayed)
{
    setService(&GameController::Services::listenerName, [] { return QStringLiteral("小明"); });
    run(c->warmUpEngine());
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(5, 5));
    QString handedOver;
    std::optional<Stone> colourThen;
    setHook(&GameController::Hooks::beforeGameChange, [&]() -> QCoro::Task<> {
        handedOver = c->exportSgf();
        colourThen = c->humanColor();
        co_return;
    });
    run(c->setHumanColor(Stone::white));
    EXPECT_EQ(colourThen, Stone::black);
    EXPECT_TRUE(handedOver.contains(QStringLiteral("PB[小明]"))) << handedOver.toStdString();
    EXPECT_TRUE(handedOver.contains(QStringLiteral("PW[栖岚围棋 AI（业余3段）]"))) << handedOver.toStdString();
    EXPECT_TRUE(handedOver.contains(QStringLiteral(";B[dd]"))) << handedOver.toStdString();
    // The new game: the human is White, and the AI has opened as Black.
    EXPECT_EQ(c->humanColor(), Stone::white);
    ASSERT_EQ(c->game()->moves().size(), 1u);
    EXPECT_EQ(c->game()->moves()[0].color, Stone::black);
    checkEngineInStep();
}
