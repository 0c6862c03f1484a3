// The controller's coach fact sheets against the in-process test engine: the biggest mistake in
// detail (cached per game prefix), what-if trials, and the texts built from the controller's state.
// Every test ends with the engine holding exactly the position the controller believes it holds.

#include "controller_fixture.h"
#include "game_controller_test_seam.h"

#include "controller/analysis_math.h"
#include "controller/board_context.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/question_brief.h"

#include <QStringList>

namespace {

class FactSheetsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        run(c->setMode(GameMode::freePlay));
    }

    void playAll(const std::vector<Point> &points)
    {
        for (const Point &p : points)
            ASSERT_TRUE(play(p.x, p.y));
    }

    // The analyses of the game so far: nothing lost except by the given move.
    std::vector<MoveAnalysis> analysesWithLoss(int lossAt, double winrateLoss, double scoreLoss) const
    {
        std::vector<MoveAnalysis> analyses{{0, std::nullopt, std::nullopt, 0.5, 0, 0, 0}};
        const std::vector<Move> &moves = c->game()->moves();
        for (int n = 1; n <= int(moves.size()); ++n) {
            const Move &m = moves[std::size_t(n - 1)];
            const bool loses = n == lossAt;
            analyses.push_back({n, m.color, m.point, 0.5, 0, loses ? winrateLoss : 0.0, loses ? scoreLoss : 0.0});
        }
        return analyses;
    }

    // Every hint the session shows, in order ("" when it is cleared).
    const QStringList &hintsOf(ChatSession &session)
    {
        QObject::connect(&session, &ChatSession::changed,
                         [this, &session] { hints_ << session.hint.value_or(QString()); });
        return hints_;
    }
    QStringList hints_;

    std::optional<QString> runText(QCoro::Task<std::optional<QString>> task)
    {
        return testsupport::runTask(std::move(task));
    }
};

const Point D4{3, 15}, Q16{15, 3}, C3{2, 16}, Q4{15, 15}, D16{3, 3}, K10{9, 9};

TEST_F(FactSheetsTest, WorstMoveIsAnalysedOnceAndTheEngineIsPutBack)
{
    playAll({D4, Q16, C3, Q4, D16, K10});
    const std::vector<MoveAnalysis> analyses = analysesWithLoss(3, 0.2, 5);

    const std::optional<QString> text = runText(c->worstMoveFacts(analyses));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("【失误详情】\n【实际这手：第 3 手 黑 C3】\n落点：左下角三线 C3\n")))
        << text->toStdString();
    EXPECT_TRUE(hub.log.contains(QStringLiteral("undo 4")));
    EXPECT_TRUE(hub.log.contains(QStringLiteral("analyze 2")));
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 6);
    checkEngineInStep();

    // The same game asks again: the cached text, and no engine work at all.
    const int calls = int(hub.log.size());
    EXPECT_EQ(runText(c->worstMoveFacts(analyses)), text);
    EXPECT_EQ(hub.log.size(), calls);
}

TEST_F(FactSheetsTest, WorstMoveNeedsALossOfWinRateAndPoints)
{
    playAll({D4, Q16, C3});
    EXPECT_FALSE(runText(c->worstMoveFacts(analysesWithLoss(3, 0.2, 1.5))));
    EXPECT_FALSE(runText(c->worstMoveFacts(analysesWithLoss(3, 0.04, 9))));
    // In a game against the AI only the human's moves count: here the AI plays Black.
    run(c->setMode(GameMode::vsAI));
    run(c->setHumanColor(Stone::white));
    ASSERT_TRUE(waitFor([&] { return c->game()->moves().size() == 1 && c->isHumanTurn(); }));
    ASSERT_TRUE(play(Q16.x, Q16.y));
    ASSERT_TRUE(waitFor([&] { return c->game()->moves().size() == 3 && c->isHumanTurn(); }));
    hub.log.clear();
    EXPECT_FALSE(runText(c->worstMoveFacts(analysesWithLoss(3, 0.2, 5))));
    EXPECT_FALSE(hub.log.contains(QStringLiteral("analyze 2")));
}

TEST_F(FactSheetsTest, WhatIfOnAnOccupiedOrIllegalPointAnswersWithoutTheEngine)
{
    playAll({D4, Q16});
    const int calls = int(hub.log.size());
    EXPECT_EQ(runText(c->whatIfFacts(D4, std::nullopt, {}, std::nullopt, QStringLiteral("当前局面"))),
              QStringLiteral("【试算：你问的 D4】在当前局面上 D4 已经有子了，不能走。\n"));
    // A prefix that cannot be played gives nothing.
    EXPECT_FALSE(runText(c->whatIfFacts(K10, std::nullopt, {D4}, std::nullopt, QStringLiteral("当前局面"))));
    EXPECT_EQ(hub.log.size(), calls);
}

TEST_F(FactSheetsTest, WhatIfComparesTwoPointsAndTakesEverythingBack)
{
    playAll({D4, Q16});
    const std::optional<QString> text = runText(c->whatIfFacts(C3, Q4, {}, std::nullopt, QStringLiteral("当前局面")));
    ASSERT_TRUE(text);
    const QStringList lines = text->split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("【试算：你问的 C3】"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("在当前局面上黑走 C3：黑胜率 "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("对比黑走 Q4（变化 / 推荐里的那手）：黑胜率 ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("C3 比 Q4 ")));
    EXPECT_FALSE(text->contains(QStringLiteral("AI 首选")));
    EXPECT_TRUE(c->eventsBrief().contains(QStringLiteral("问了「C3 怎么样」，引擎试算了")));
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 2);
    checkEngineInStep();

    // The compare point equal to the asked point: no comparison.
    const std::optional<QString> alone = runText(c->whatIfFacts(C3, C3, {}, std::nullopt, QStringLiteral("当前局面")));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->contains(QStringLiteral("对比")));
}

TEST_F(FactSheetsTest, WhatIfInAVariationAlternatesTowardsTheAskedColour)
{
    hub.strictTurns = false;
    playAll({D4, Q16});
    // White asks about K10 after two variation stones: they are White then Black.
    const std::optional<QString> text =
        runText(c->whatIfFacts(K10, std::nullopt, {C3, Q4}, Stone::white, QStringLiteral("变化前 2 手之后的局面")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("在变化前 2 手之后的局面上白走 K10")));
    const int from = int(hub.log.indexOf(QStringLiteral("play W C3")));
    ASSERT_GE(from, 0);
    EXPECT_EQ(hub.log[from + 1], QStringLiteral("play B Q4"));
    EXPECT_EQ(hub.log[from + 2], QStringLiteral("play W K10"));
    checkEngineInStep();
}

TEST_F(FactSheetsTest, BriefsReadTheControllersState)
{
    run(c->setMode(GameMode::vsAI));
    EXPECT_EQ(c->situationBrief(),
              QStringLiteral("【你现在在哪】和 AI 陪练对局（业余3段），听讲的人执黑，第 0 手已下完，轮黑。\n"));
    EXPECT_EQ(c->eventsBrief(), QString());
    EXPECT_FALSE(c->variationBrief());
    EXPECT_FALSE(c->isLocalProblem());
    EXPECT_FALSE(c->evalFacts());
    EXPECT_TRUE(c->suggestionFacts().isEmpty());

    // An evaluation of the empty board.
    run(c->requestAnalysis());
    ASSERT_TRUE(c->evalFacts());
    EXPECT_TRUE(c->evalFacts()->startsWith(QStringLiteral("【分区形势】各处都还没分出明显的实地。\n盘面还是空的。\n")));

    c->resign();
    EXPECT_TRUE(c->situationBrief().endsWith(QStringLiteral("对局已结束：黑认输。\n")));
    c->startVariation({D4}, Stone::black, QStringLiteral("甲"), false);
    c->startVariation({Q16}, Stone::white, QStringLiteral("乙"), false);
    const QString events = c->eventsBrief();
    EXPECT_TRUE(events.startsWith(QStringLiteral("【最近做过的事（按时间先后）】\n  第 0 手时：点了形势判断：黑胜率 ")))
        << events.toStdString();
    EXPECT_TRUE(events.endsWith(QStringLiteral("  第 0 手时：在棋盘上看了甲\n  第 0 手时：在棋盘上看了乙\n")))
        << events.toStdString();

    c->startVariation({D4, Q16, C3}, Stone::black, QString(), false, 1);
    ASSERT_TRUE(c->variationBrief());
    EXPECT_TRUE(c->variationBrief()->contains(QStringLiteral("1 黑 D4、2 白 Q16（还没显示）、3 黑 C3（还没显示）")));
}

TEST_F(FactSheetsTest, BackgroundFactsFeedTheRecentMovesAndTheTimeline)
{
    // The background's facts of every move but the fourth, each with its own map after the move.
    GameControllerTestSeam::setMoveFactsSource(
        *c,
        [this](const std::vector<Move> &moves, int n,
               const std::function<bool()> &) -> QCoro::Task<std::optional<MoveFactsResult>> {
            const Move move = moves[std::size_t(n) - 1];
            co_await hub.engines.back()->playMove(move.color, move.point);
            if (n == 4)
                co_return std::nullopt;
            std::vector<double> after(361, 0.0);
            after[std::size_t(n)] = 1.0;
            co_return MoveFactsResult{QStringLiteral("facts %1\n").arg(n), std::vector<double>(361, 0.0), after};
        });
    EXPECT_EQ(c->recentMoveFacts(), QString());
    run(c->setMode(GameMode::vsAI));  // the engine starts
    run(c->setMode(GameMode::freePlay));
    c->setBackgroundEnabled(true);
    playAll({D4, Q16, C3, Q4, D16});
    const auto done = [&] {
        const BackgroundAnalyzer::State &bg = GameControllerTestSeam::background(*c);
        return bg.queue.empty() && !bg.running && !bg.jobEnd;
    };
    ASSERT_TRUE(waitFor(done));
    EXPECT_FALSE(c->liveFactsAt(0));
    EXPECT_FALSE(c->liveFactsAt(6));
    EXPECT_EQ(c->liveFactsAt(2)->text, QStringLiteral("facts 2\n"));
    // Moves 4 and 5: only 5 is known; the heading comes once, before it.
    EXPECT_EQ(c->recentMoveFacts(), QStringLiteral("【刚下的这几手（已算透）】\nfacts 5\n"));
    // Move 4 has no facts of its own: the map before move 5 stands for the position after it.
    const std::map<int, std::vector<double>> timeline = c->ownershipTimeline();
    EXPECT_EQ(timeline.size(), 5u);
    EXPECT_EQ(timeline.at(4), std::vector<double>(361, 0.0));
    EXPECT_EQ(timeline.at(3)[3], 1.0);
    EXPECT_EQ(c->timelineFacts(), QString());  // nothing swung
}

}  // namespace

namespace {

TEST_F(FactSheetsTest, BoardContextReadsTheGameAndItsBriefs)
{
    playAll({D4, Q16, C3});
    const QString text = chat_context::boardContext(*c);
    EXPECT_TRUE(text.startsWith(QStringLiteral("棋盘 19 路，贴目 7.5。模式：自由模式，你执黑（先手）。\n"
                                               "已下 3 手，当前轮到 白棋。\n"
                                               "黑方提子 0 个，白方提子 0 个。\n"
                                               "【你现在在哪】自由模式（两边都是人下 / 自己摆研究），第 3 手已下完，轮白。\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("最近几手：第1手 黑 D4，第2手 白 Q16，第3手 黑 C3。\n")
                              + c->eventsBrief()));
}

}  // namespace

TEST_F(FactSheetsTest, QuestionBriefGathersTheFactsInOrderAndClearsItsHint)
{
    // The engine runs, as the game screen keeps it after its first frame.
    run(c->setMode(GameMode::vsAI));
    run(c->warmUpEngine());
    run(c->setMode(GameMode::freePlay));
    ASSERT_TRUE(c->engineReady());
    playAll({D4, Q16, C3, Q4});
    ChatSession session;
    const QStringList &hints = hintsOf(session);
    const std::optional<QString> brief =
        testsupport::runTask(chat_context::brief(c.get(), &session, QStringLiteral("K10 怎么样？之前哪一手下错了？")),
                             std::chrono::seconds(30));
    ASSERT_TRUE(brief);
    const qsizetype candidates = brief->indexOf(QStringLiteral("【引擎当前推荐（轮到黑棋）】\n"));
    const qsizetype trial = brief->indexOf(QStringLiteral("【试算：你问的 K10】"));
    EXPECT_GT(candidates, 0) << brief->toStdString();
    EXPECT_GT(trial, candidates);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.first(), QStringLiteral("正在分析局面…"));
    EXPECT_TRUE(hints.contains(QStringLiteral("正在试算 K10…")));
    EXPECT_TRUE(hints.contains(QStringLiteral("正在回顾整局…")));
    EXPECT_EQ(hints.last(), QString());
    EXPECT_EQ(GameControllerTestSeam::engineBelief(*c).syncedMoves(), 4);
    checkEngineInStep();

    // A question that names no point asks for no trial.
    EXPECT_EQ(testsupport::runTask(chat_context::whatIf(c.get(), &session, QStringLiteral("现在谁好？"))), QString());
}

TEST_F(FactSheetsTest, QuestionBriefWithoutAnEngineIsAbsentAndClearsItsHint)
{
    playAll({D4, Q16});
    hub.failStarts = 100;
    if (hub.current())
        hub.current()->die();
    ChatSession session;
    const QStringList &hints = hintsOf(session);
    const std::optional<QString> brief =
        testsupport::runTask(chat_context::brief(c.get(), &session, QStringLiteral("K10 呢？")));
    EXPECT_FALSE(brief);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.last(), QString());
}
