// The game flow against the in-process test engine: moves and refusals, confirmation, pass,
// undo, resignation, endings, the two modes, SGF import and export, labels and pins.

#include "controller/game_texts.h"
#include "controller_fixture.h"
#include "game_controller_test_seam.h"

#include <QFile>

namespace {

Point P(int x, int y)
{
    return Point{x, y};
}

}  // namespace

using GameFlow = ControllerTest;
using testsupport::runTask;

TEST_F(GameFlow, VsAiHumanMoveAnswersAfterTheAiReplied)
{
    ASSERT_TRUE(play(3, 3));
    // humanPlay answers only after the AI's reply is on the board.
    ASSERT_EQ(c->game()->moves().size(), 2u);
    EXPECT_EQ(c->game()->moves()[1].color, Stone::white);
    EXPECT_EQ(c->lastMove(), c->game()->moves()[1].point);
    EXPECT_FALSE(c->aiThinking());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 2);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(play(i, 0)) << i;
        checkEngineInStep();
    }
    EXPECT_EQ(c->game()->moves().size(), 14u);
    // After the first exchange only the missing human move is sent before each genmove (and the
    // live review's first update, from the start position, replays the opening move once).
    const int plays = int(hub.log.filter(QStringLiteral("play ")).size());
    EXPECT_EQ(plays, 8);
    EXPECT_EQ(hub.engines.size(), 1u);
}

TEST_F(GameFlow, AiOpensWhenTheHumanPlaysWhite)
{
    run(c->setHumanColor(Stone::white));
    ASSERT_EQ(c->game()->moves().size(), 1u);
    EXPECT_EQ(c->game()->moves()[0].color, Stone::black);
    EXPECT_EQ(c->game()->toPlay(), Stone::white);
    EXPECT_TRUE(c->isHumanTurn());
    // Undo right after the AI's first move takes it back; the AI is to move again and plays anew.
    run(c->undo());
    EXPECT_EQ(c->game()->moves().size(), 1u);
    EXPECT_EQ(c->game()->toPlay(), Stone::white);
    EXPECT_FALSE(c->aiThinking());
}

TEST_F(GameFlow, HumanMoveRefusals)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(1, 0));  // B
    ASSERT_TRUE(play(0, 0));  // W
    ASSERT_TRUE(play(0, 1));  // B captures the corner stone
    ASSERT_TRUE(play(5, 5));  // W
    // A judgement held at the engine keeps the position busy; the AI's move held keeps it thinking.
    std::optional<toolkit::FifoLock::Guard> engineTaken;
    std::optional<QCoro::Task<>> request;
    std::optional<QCoro::Task<bool>> move;
    const auto judging = [&] {
        engineTaken = runTask(GameControllerTestSeam::takeLease(*c));
        request = c->requestJudge();
        ASSERT_TRUE(c->positionBusy());
    };
    const auto judged = [&] {
        std::exchange(engineTaken, std::nullopt)->release();
        run(*std::exchange(request, std::nullopt));
    };
    const auto aiThinking = [&] {
        run(c->setMode(GameMode::vsAI));
        hub.holdGenMove = true;
        move = c->humanPlay(P(3, 3));
        ASSERT_TRUE(waitFor([&] { return engine().holding(); }));
        ASSERT_TRUE(c->aiThinking());
    };
    const auto answered = [&] {
        hub.holdGenMove = false;
        engine().releaseHeld();
        EXPECT_TRUE(runTask(*std::exchange(move, std::nullopt)));
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> release;
        Point point;
        std::optional<QString> toast;  // none: refused without a notification
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"occupied", nothing, nothing, P(1, 0), QStringLiteral("该点已有子")},
        {"off the board", nothing, nothing, P(19, 3), QStringLiteral("越界")},
        {"position busy", judging, judged, P(10, 10), QStringLiteral("AI 正在分析局面，稍等几秒再落子")},
        {"AI thinking", aiThinking, answered, P(10, 10), std::nullopt},
        {"over", [this] { c->resign(); }, nothing, P(10, 10), std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.arrange();
        const std::optional<QString> toastBefore = c->toastMessage();
        const auto moves = c->game()->moves().size();
        notifications = 0;
        EXPECT_FALSE(play(k.point.x, k.point.y));
        EXPECT_EQ(c->game()->moves().size(), moves);
        EXPECT_EQ(c->toastMessage(), k.toast ? k.toast : toastBefore);
        EXPECT_EQ(notifications, k.toast ? 1 : 0);
        k.release();
    }
}

TEST_F(GameFlow, SuicideAndKoAreRefusedWithTheBoardsText)
{
    run(c->setMode(GameMode::freePlay));
    // Black surrounds the corner point (0,0) with (1,0) and (0,1); White to play there is suicide.
    for (auto [x, y] : {std::pair{1, 0}, {10, 10}, {0, 1}})
        ASSERT_TRUE(play(x, y));
    EXPECT_FALSE(play(0, 0));
    EXPECT_EQ(c->toastMessage(), QStringLiteral("禁止自杀"));

    // A ko: W takes, B may not retake at once.
    run(c->newGame(9));
    for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {0, 1}, {3, 1}, {1, 2}, {2, 2}, {2, 1}, {8, 8}, {7, 7}, {1, 1}})
        ASSERT_TRUE(play(x, y)) << x << "," << y;
    // White's (1,1) captured Black's (2,1); Black retaking at (2,1) is ko.
    EXPECT_FALSE(play(2, 1));
    EXPECT_EQ(c->toastMessage(), QStringLiteral("打劫禁着点"));
}

TEST_F(GameFlow, ConfirmMoveTakesTwoTaps)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(4, 4));
    c->setConfirmMove(true);
    run(c->tapPoint(P(4, 4)));  // occupied: it still becomes the pending point
    EXPECT_EQ(c->pendingMove(), P(4, 4));
    run(c->tapPoint(P(4, 4)));
    EXPECT_FALSE(c->pendingMove());
    EXPECT_EQ(c->toastMessage(), QStringLiteral("该点已有子"));
    run(c->tapPoint(P(5, 5)));
    run(c->tapPoint(P(6, 6)));  // a tap elsewhere moves the pending point
    EXPECT_EQ(c->pendingMove(), P(6, 6));
    EXPECT_EQ(c->game()->moves().size(), 1u);
    run(c->commitPending());
    EXPECT_EQ(c->game()->moves().size(), 2u);
    EXPECT_FALSE(c->pendingMove());
    c->setConfirmMove(false);
    run(c->tapPoint(P(7, 7)));
    EXPECT_EQ(c->game()->moves().size(), 3u);
}

TEST_F(GameFlow, PassesEndTheGameAndTheAiPassNoticeOnlyForTheFirst)
{
    hub.genMoveScript.push_back({EngineMove{std::nullopt, false}});
    ASSERT_TRUE(play(3, 3));
    EXPECT_TRUE(c->aiPassedNotice());
    EXPECT_FALSE(c->isOver());
    c->clearAiPassedNotice();
    run(c->pass());  // the human's pass after the AI's pass: over, the AI is not asked
    EXPECT_TRUE(c->isOver());
    EXPECT_EQ(hub.log.filter("genmove").size(), 1);
    EXPECT_FALSE(play(4, 4));

    run(c->newGame());
    hub.genMoveScript.push_back({EngineMove{std::nullopt, false}});
    run(c->pass());  // human passes, the AI's pass is the second: over without the notice
    EXPECT_TRUE(c->isOver());
    EXPECT_FALSE(c->aiPassedNotice());
}

TEST_F(GameFlow, ResignationsOfBothSides)
{
    ASSERT_TRUE(play(3, 3));
    c->resign();
    EXPECT_EQ(c->resignedColor(), Stone::black);
    EXPECT_EQ(c->resultText(), QStringLiteral("黑棋 认输，白棋 胜"));
    // The saved file carries SGF's form of the result, not the sentence.
    EXPECT_EQ(parseSgf(c->exportSgf().toStdString()).result, std::optional<std::string>("W+R"));

    run(c->newGame());
    hub.genMoveScript.push_back({EngineMove{std::nullopt, true}});
    ASSERT_TRUE(play(3, 3));
    EXPECT_EQ(c->resignedColor(), Stone::white);
    EXPECT_TRUE(c->isOver());
    EXPECT_EQ(c->resultText(), QStringLiteral("白棋 认输，黑棋 胜"));

    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(3, 3));
    c->resign();  // White to move resigns in free play
    EXPECT_EQ(c->resignedColor(), Stone::white);
}

// A game ended by a resignation or an accepted judgement keeps its moves under its result: undo is
// not offered and does nothing, so the record that goes up is the game that was decided.
TEST_F(GameFlow, AnEndedGamesMovesStayUnderItsResult)
{
    struct Case {
        const char *name;
        GameMode mode;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the human resigns", GameMode::vsAI, [this] { c->resign(); }},
        {"the AI resigns", GameMode::vsAI,
         [this] {
             hub.genMoveScript.push_back({EngineMove{std::nullopt, true}});
             ASSERT_TRUE(play(15, 3));
         }},
        {"a resignation in free play", GameMode::freePlay, [this] { c->resign(); }},
        {"an accepted judgement", GameMode::freePlay,
         [this] {
             run(c->requestJudge());
             c->acceptJudge();
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        run(c->warmUpEngine());
        run(c->setMode(k.mode));
        ASSERT_TRUE(play(3, 3));
        ASSERT_TRUE(play(15, 15));
        k.end();
        ASSERT_TRUE(c->isOver());
        const std::vector<Move> decided = c->game()->moves();
        const QString result = c->resultText();
        EXPECT_FALSE(c->canUndo());
        run(c->undo());
        EXPECT_EQ(c->game()->moves(), decided);
        EXPECT_EQ(c->resultText(), result);
        EXPECT_EQ(parseSgf(c->exportSgf().toStdString()).moves.size(), decided.size());
        checkEngineInStep();
    }
}

TEST_F(GameFlow, UndoInEachMode)
{
    ASSERT_TRUE(play(3, 3));
    ASSERT_TRUE(play(4, 4));
    ASSERT_EQ(c->game()->moves().size(), 4u);
    run(c->undo());  // vsAI: the AI's reply and the human's move
    EXPECT_EQ(c->game()->moves().size(), 2u);
    EXPECT_FALSE(c->lastMove());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(),
              2);  // a ready engine is given the game again at once
    checkEngineInStep();
    ASSERT_TRUE(play(5, 5));
    EXPECT_EQ(c->game()->moves().size(), 4u);

    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(0, 0));
    ASSERT_TRUE(play(0, 1));
    run(c->undo());  // free play: one move
    EXPECT_EQ(c->game()->moves().size(), 1u);
    // The engine was not told: the count no longer claims the engine is in step.
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), -1);
}

TEST_F(GameFlow, UndoClearsAFinalCountThatWasNotAccepted)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(3, 3));
    hub.evaluation = BoardEval{0.6, 2.5, std::nullopt, 19, 600};
    run(c->requestJudge());
    ASSERT_TRUE(c->judgeResult());
    run(c->undo());
    EXPECT_FALSE(c->judgeResult());
    run(c->requestJudge());
    ASSERT_TRUE(c->judgeResult());
    ASSERT_TRUE(play(3, 3));
    EXPECT_FALSE(c->judgeResult());  // so does a new move

    run(c->requestJudge());
    c->acceptJudge();
    EXPECT_TRUE(c->isOver());
    EXPECT_EQ(c->resultText(), QStringLiteral("黑棋胜 2.5 目（AI 判定）"));
    run(c->undo());  // an accepted judgement stays
    EXPECT_TRUE(c->judgeResult());
    EXPECT_TRUE(c->isOver());
}

TEST_F(GameFlow, DismissJudgeHidesTheTerritory)
{
    hub.evaluation = BoardEval{0.4, -3.5, std::nullopt, 19, 600};
    run(c->requestJudge());
    EXPECT_TRUE(c->showTerritory());
    EXPECT_EQ(c->resultText(), QStringLiteral("白棋胜 3.5 目（AI 判定）"));
    c->dismissJudge();
    EXPECT_FALSE(c->judgeResult());
    EXPECT_FALSE(c->showTerritory());
    c->acceptJudge();  // nothing to accept
    EXPECT_FALSE(c->judgeAccepted());
}

TEST_F(GameFlow, ModesKeepOneSavedGameEach)
{
    run(c->newGame(9));
    ASSERT_TRUE(play(2, 2));
    const auto vsAiGame = c->game();
    run(c->setMode(GameMode::freePlay));
    EXPECT_EQ(c->mode(), GameMode::freePlay);
    EXPECT_NE(c->game(), vsAiGame);
    EXPECT_TRUE(c->game()->moves().empty());  // the first visit begins a blank game
    run(c->newGame(13));
    ASSERT_TRUE(play(0, 0));
    run(c->setMode(GameMode::vsAI));
    EXPECT_EQ(c->game(), vsAiGame);  // the very game object comes back
    EXPECT_EQ(c->size(), 9);
    EXPECT_EQ(c->game()->moves().size(), 2u);
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 2);  // and the engine is given it at size 9
    EXPECT_TRUE(hub.log.contains(QStringLiteral("newgame 9 7.5")));
    checkEngineInStep();
    run(c->setMode(GameMode::freePlay));
    EXPECT_EQ(c->size(), 13);
    EXPECT_EQ(c->game()->moves().size(), 1u);
}

TEST_F(GameFlow, SwitchingToVsAiWhenTheEngineCannotStartChangesNothing)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(3, 3));
    const auto game = c->game();
    hub.failStarts = 1;
    notifications = 0;
    run(c->setMode(GameMode::vsAI));
    EXPECT_EQ(c->mode(), GameMode::freePlay);
    EXPECT_EQ(c->game(), game);
    EXPECT_TRUE(c->errorMessage());
    EXPECT_GE(notifications, 1);
}

TEST_F(GameFlow, ImportRefusesBoardsNoGameCanHold)
{
    ASSERT_TRUE(play(3, 3));
    const auto game = c->game();
    for (const char *text : {"(;SZ[9:13];B[aa])", "(;SZ[25];B[aa])", "(;SZ[1])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(run(c->importSgf(QString::fromUtf8(text))), SgfImportError);
        EXPECT_EQ(c->game(), game);
        EXPECT_FALSE(c->isRecord());
    }
    run(c->importSgf(QStringLiteral("(;SZ[19:19];B[aa])")));
    EXPECT_EQ(c->size(), 19);
}

TEST_F(GameFlow, ImportReplacesTheGameAndClearsMarks)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(3, 3));
    c->restoreSuggestions({{0, P(4, 4), {P(4, 4)}}});
    c->pinSuggestions(7, {{0, P(4, 4)}});
    c->enterSetup();  // a set-up in progress is cancelled first
    c->setupStoneAt(1, 1);
    run(c->importSgf(QStringLiteral("(;SZ[9]KM[6.5]RE[W+R];B[cc];W[gg];B[])"), Stone::white, true));
    EXPECT_FALSE(c->setupMode());
    EXPECT_TRUE(c->suggestions().empty());
    EXPECT_TRUE(c->pinnedSuggestions().empty());
    EXPECT_FALSE(c->pinnedKey());
    EXPECT_TRUE(c->isRecord());
    EXPECT_TRUE(c->reviewOnly());
    EXPECT_EQ(c->reviewFocus(), Stone::white);
    EXPECT_EQ(c->size(), 9);
    EXPECT_EQ(c->komi(), 6.5);
    EXPECT_EQ(c->game()->moves().size(), 3u);
    EXPECT_FALSE(c->lastMove());  // the last move was a pass
    EXPECT_TRUE(c->isOver());     // a record with a result
    EXPECT_FALSE(c->canUndo());
    ASSERT_EQ(c->events().size(), 1u);
    EXPECT_EQ(c->events()[0].text, QStringLiteral("载入了一份棋谱（3 手）"));
    // Export keeps the record's own result.
    const SgfGame again = parseSgf(c->exportSgf().toStdString());
    EXPECT_EQ(again.result, std::optional<std::string>("W+R"));
    EXPECT_EQ(again.moves.size(), 3u);
}

TEST_F(GameFlow, ImportedRecordWithTheAiToMovePlaysOn)
{
    run(c->importSgf(QStringLiteral("(;SZ[9];B[cc];W[gg];B[ee])"), std::nullopt, false));
    // Black human, White to move: the AI plays on the record instead of leaving the game stuck.
    EXPECT_EQ(c->game()->moves().size(), 4u);
    EXPECT_TRUE(c->isHumanTurn());
    checkEngineInStep();
}

TEST_F(GameFlow, ExportNamesThePlayers)
{
    setService(&GameController::Services::listenerName, [] { return QStringLiteral("小明"); });
    ASSERT_TRUE(play(3, 3));
    const QString sgf = c->exportSgf();
    EXPECT_TRUE(sgf.contains(QStringLiteral("PB[小明]"))) << sgf.toStdString();
    EXPECT_TRUE(sgf.contains(QStringLiteral("PW[栖岚围棋 AI（业余3段）]"))) << sgf.toStdString();
    EXPECT_FALSE(sgf.contains(QStringLiteral("RE[")));  // not over
    run(c->setMode(GameMode::freePlay));
    EXPECT_EQ(c->playerNames(), std::pair(QStringLiteral("黑方"), QStringLiteral("白方")));
}

TEST_F(GameFlow, UserSwitchDropsSavedGamesAndTheEventLog)
{
    ASSERT_TRUE(play(3, 3));
    run(c->setMode(GameMode::freePlay));
    run(c->importSgf(QStringLiteral("(;SZ[9];B[cc])")));
    ASSERT_FALSE(c->events().empty());
    c->setCloudRecord(c->game().get(), 5, true);
    run(c->discardForUserSwitch());
    EXPECT_TRUE(c->events().empty());
    EXPECT_FALSE(c->isRecord());
    EXPECT_FALSE(c->cloudGameId());
    EXPECT_TRUE(c->game()->moves().empty());
    EXPECT_EQ(c->size(), 9);
    run(c->setMode(GameMode::vsAI));  // the game played against the AI went with the other user
    EXPECT_TRUE(c->game()->moves().empty());
}

TEST_F(GameFlow, StoneLabelsPersistAcrossControllers)
{
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(play(0, 0));
    run(c->setStoneLabelMode(StoneLabelMode::coordinate));
    const std::vector<LabelMark> expected = {{P(0, 0), "A19"}};
    EXPECT_EQ(c->stoneLabels({}), expected);
    EXPECT_TRUE(c->stoneLabels({P(0, 0)}).empty());
    QFile file(home.home() + "/.quorvel/stone_labels");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("coordinate"));
    file.close();
    makeController();
    run(c->loadStoneLabelMode());
    EXPECT_EQ(c->stoneLabelMode(), StoneLabelMode::coordinate);
}

TEST_F(GameFlow, PinsToggleAndRestoredSuggestions)
{
    c->pinSuggestions(3, {{0, P(1, 1)}});
    EXPECT_EQ(c->pinnedKey(), 3);
    c->pinSuggestions(3, {{0, P(1, 1)}});
    EXPECT_FALSE(c->pinnedKey());
    EXPECT_TRUE(c->pinnedSuggestions().empty());
    c->restoreSuggestions({{0, P(2, 2), {P(2, 2), P(3, 3)}}, {1, P(4, 4), {}}});
    ASSERT_EQ(c->suggestions().size(), 2u);
    EXPECT_EQ(c->suggestions()[0].pv.size(), 2u);
    EXPECT_EQ(c->suggestions()[1].order, 1);
    ASSERT_TRUE(play(5, 5));  // every move empties them
    EXPECT_TRUE(c->suggestions().empty());
}

TEST_F(GameFlow, WholeGamesInBothModesAndColoursEndByPasses)
{
    struct Case {
        GameMode mode;
        Stone human;
    };
    for (const Case k : {Case{GameMode::vsAI, Stone::black}, Case{GameMode::vsAI, Stone::white},
                         Case{GameMode::freePlay, Stone::black}}) {
        SCOPED_TRACE(std::string(k.mode == GameMode::vsAI ? "vsAI" : "freePlay")
                     + (k.human == Stone::black ? " black" : " white"));
        run(c->setMode(k.mode));
        run(c->setHumanColor(k.human));
        run(c->newGame(9));
        // The human fills the board from the top-left while the AI plays from the centre.
        for (int i = 0; i < 81 && c->game()->moves().size() < 40; ++i) {
            play(i % 9, i / 9);
            checkEngineInStep();
        }
        EXPECT_GE(c->game()->moves().size(), 40u);
        EXPECT_FALSE(c->isOver());
        if (k.mode == GameMode::vsAI)
            hub.genMoveScript.push_back({EngineMove{std::nullopt, false}});
        run(c->pass());
        if (k.mode == GameMode::freePlay)
            run(c->pass());
        EXPECT_TRUE(c->isOver());
        EXPECT_TRUE(c->resultText().contains(QStringLiteral("目"))) << c->resultText().toStdString();
        EXPECT_FALSE(c->canUndo() && c->isRecord());
        checkEngineInStep();
        EXPECT_FALSE(QFile::exists(home.home() + "/.quorvel/resume_game.json"));  // a finished game is not kept
    }
}
