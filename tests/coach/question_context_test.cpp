/*
 * Checks how a player's question is turned into the context a coach is given. Text goes in as
 * UTF-8 questions, and static functions pick out board points, a move number and whether the
 * question is about the game. The move number then feeds the choice of a trial position, built
 * from what the screen shows. The last tests compare whole generated texts character by character,
 * so a change in wording, rounding, line order or line ends in that text must be made here too.
 */
#include "coach/coach_test_support.h"
#include "coach/question_context.h"

#include <gtest/gtest.h>

namespace {

TEST(QuestionContext, BoardPointsNamedInAQuestion)
{
    struct Case {
        const char *question;
        int size;
        std::vector<Point> points;
    };
    // A letter or digit directly before the coordinate rules it out (AD4, 4D4), while Chinese text
    // may touch it. Repeats are dropped and the list stops at two points, so K10 is left out.
    const Case cases[] = {
        {"D4 和 Q16 哪个好", 19, {{3, 15}, {15, 3}}},
        {"d4 怎么样", 19, {{3, 15}}},
        {"I5 呢", 19, {}},
        {"AD4 呢", 19, {}},
        {"D20 呢", 19, {}},
        {"4D4 呢", 19, {}},
        {"D4, D4, Q16, K10", 19, {{3, 15}, {15, 3}}},
        {"D12 呢", 9, {}},
        {"J9 呢", 9, {{8, 0}}},
        {"T19还是t1", 19, {{18, 0}, {18, 18}}},
        {"下在D4吧", 19, {{3, 15}}},
        {"现在怎么走", 19, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(QuestionContext::coordsInQuestion(QString::fromUtf8(c.question), c.size), c.points);
    }
}

TEST(QuestionContext, QuestionsAboutTheGameAndMoveNumbers)
{
    for (const char *q : {"我哪一手下错了", "刚才那手怎么样", "整局复盘一下", "胜率为什么掉了"})
        EXPECT_TRUE(QuestionContext::asksAboutGame(QString::fromUtf8(q))) << q;
    for (const char *q : {"现在怎么走", "D4 好吗", "右上角死活"})
        EXPECT_FALSE(QuestionContext::asksAboutGame(QString::fromUtf8(q))) << q;

    EXPECT_EQ(QuestionContext::nthMove(QStringLiteral("第 33 手为什么")), 33);
    // With two numbers in the text the first one wins.
    EXPECT_EQ(QuestionContext::nthMove(QStringLiteral("第33手和第 40 手")), 33);
    EXPECT_EQ(QuestionContext::nthMove(QStringLiteral("这手怎么样")), std::nullopt);
    // A number no int holds drops the brief rather than reading as move 0.
    EXPECT_THROW(QuestionContext::nthMove(QStringLiteral("第 99999999999 手")), QuestionContext::NumberTooLarge);
}

TEST(QuestionContext, TrialGoesBeforeTheVariationStoneTheQuestionNames)
{
    // The stones are labelled from variationOffset + 1, here 31 to 35, and colours alternate from
    // white. Label 33 is therefore index 2: two stones stand before it and it is white.
    QuestionContext::Shown shown;
    shown.variation = {{2, 16}, {3, 15}, {15, 3}, {16, 2}, {9, 9}};
    shown.variationFirstColor = Stone::white;
    shown.variationStep = 4;
    shown.variationOffset = 30;

    QuestionContext::Trial t = QuestionContext::trialFor(shown, 33);
    EXPECT_EQ(t.prefix, (std::vector<Point>{{2, 16}, {3, 15}}));
    EXPECT_EQ(t.compare, (Point{15, 3}));
    EXPECT_EQ(t.color, Stone::white);
    EXPECT_EQ(t.title, QStringLiteral("变化前 2 手之后的局面"));

    // A number past the last label is held to the last stone, index 4, and one below the first
    // label to index 0, which leaves nothing to place first.
    t = QuestionContext::trialFor(shown, 99);
    EXPECT_EQ(t.prefix.size(), 4u);
    EXPECT_EQ(t.compare, (Point{9, 9}));
    EXPECT_EQ(t.color, Stone::white);
    t = QuestionContext::trialFor(shown, 1);
    EXPECT_TRUE(t.prefix.empty());
    EXPECT_EQ(t.compare, (Point{2, 16}));
    EXPECT_EQ(t.title, QStringLiteral("当前局面（变化的第 1 手处）"));
    // Without a number: before the stone after those shown.
    t = QuestionContext::trialFor(shown, std::nullopt);
    // Step 4 gives index 3, so three stones are placed, and an odd index is black here.
    EXPECT_EQ(t.prefix.size(), 3u);
    EXPECT_EQ(t.color, Stone::black);

    // With no variation the number has nothing to refer to, so the first suggestion is compared on
    // the current position and no colour is given.
    shown.variation.clear();
    shown.firstSuggestion = Point{4, 4};
    t = QuestionContext::trialFor(shown, 33);
    EXPECT_TRUE(t.prefix.empty());
    EXPECT_EQ(t.compare, (Point{4, 4}));
    EXPECT_EQ(t.color, std::nullopt);
    EXPECT_EQ(t.title, QStringLiteral("当前局面"));
}

// Mode, human colour, komi and board size keep their defaults, which the first expected text
// relies on.
QuestionContext::Board eightMoves()
{
    QuestionContext::Board b;
    b.rankLabel = QStringLiteral("业余3段");
    // Move i + 1 lies at x = i, y = 3, which reads as row 16; even i is black.
    for (int i = 0; i < 8; ++i)
        b.moves.push_back({i % 2 ? Stone::white : Stone::black, Point{i, 3}, {}});
    // Index 5 is move 6, so the text has to show a white pass among the stones.
    b.moves[5].point.reset();
    b.capturedByBlack = 2;
    b.situation = QStringLiteral("【你现在在哪】…\n");
    b.events = QStringLiteral("【最近做过的事（按时间先后）】\n  第 3 手时：要了提示\n");
    return b;
}

TEST(QuestionContext, BoardContextDescribesTheGameAndTheScreen)
{
    QuestionContext::Board b = eightMoves();
    // Both values are halves when shown: 37.5% becomes 38%, and a lead of -2.25 for black becomes
    // 2.3 for white. Only the last six of the eight moves are listed.
    b.positionEval = BoardEval{0.375, -2.25, std::nullopt, 19, 600};
    EXPECT_EQ(QuestionContext::boardContext(b),
              QStringLiteral("棋盘 19 路，贴目 7.5。模式：AI 对弈（业余3段），你执黑（先手）。\n"
                             "已下 8 手，当前轮到 黑棋。\n"
                             "黑方提子 2 个，白方提子 0 个。\n"
                             "【你现在在哪】…\n"
                             "最近一次形势判断：黑棋胜率约38%，白棋 领先约 2.3 目。\n"
                             "最近几手：第3手 黑 C16，第4手 白 D16，第5手 黑 E16，第6手 白 虚手，第7手 黑 G16，第8手 白 H16。\n"
                             "【最近做过的事（按时间先后）】\n  第 3 手时：要了提示\n"));

    // A local problem replaces the judgement; a finished game and a variation are told.
    b.vsAI = false;
    // The evaluation and the rank label stay set from above, so their absence from the second text
    // shows that localProblem and vsAI suppress them.
    b.humanColor = Stone::white;
    b.komi = 6;
    b.localProblem = true;
    b.isOver = true;
    b.resultText = QStringLiteral("白棋胜 2.5 目");
    b.variation = QStringLiteral("【棋盘上正在播放的变化】…\n");
    // Without moves the recent-moves line disappears entirely, and black is to move again.
    b.moves.clear();
    EXPECT_EQ(QuestionContext::boardContext(b),
              QStringLiteral("棋盘 19 路，贴目 6.0。模式：自由模式，你执白（后手）。\n"
                             "已下 0 手，当前轮到 黑棋。\n"
                             "黑方提子 2 个，白方提子 0 个。\n"
                             "本局已结束：白棋胜 2.5 目。\n"
                             "【你现在在哪】…\n"
                             "这是一道摆出来的局部题（死活/手筋），不是一整盘棋。\n"
                             "胜率和目数在这里没有意义，不要提，也不要说谁\"优势\"\"领先\"。\n"
                             "该讲的是这块棋的死活、气、要点在哪。\n"
                             "另外：引擎推荐的着法是按**全局最大**算出来的，在局部题上它可能去占别处的大场，未必是这道题的正解。"
                             "拿不准时就说\"引擎推荐这里\"，别断言那是标准答案。\n"
                             "【棋盘上正在播放的变化】…\n"
                             "【最近做过的事（按时间先后）】\n  第 3 手时：要了提示\n"));
}

TEST(QuestionContext, ToolContext)
{
    // Nothing given stays absent rather than becoming an empty text, and a newline appears only
    // between two parts.
    EXPECT_EQ(QuestionContext::toolContext(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(QuestionContext::toolContext(QStringLiteral("建议"), std::nullopt), QStringLiteral("建议"));
    EXPECT_EQ(QuestionContext::toolContext(QStringLiteral("建议"), QStringLiteral("形势")),
              QStringLiteral("建议\n形势"));
}

}  // namespace
