/*
 * Compares the text FactSheets builds for the coach with exact expected strings, using hand-made
 * analysis values and no engine. Small helpers build the input: entry makes one analysed move,
 * steadyReview a whole game without mistakes, evalOf one evaluation. Several tests change one
 * struct step by step, so an assertion depends on the assignments above it and cannot be moved
 * freely. Win rates and leads are given from Black's side, whoever is to move.
 */
#include "coach/coach_test_support.h"
#include "coach/fact_sheets.h"
#include "core/ascii_board.h"

#include <gtest/gtest.h>

namespace {

// y counts down from the top, so on 19 lines {3, 15} is row 19 − 15 = 4.
const Point D4{3, 15}, Q16{15, 3};

// Fills the record by position: the 0 is a field these tests do not use, followed by the win rate
// loss as a fraction and the loss in points. A null point is a pass.
MoveAnalysis entry(int n, Stone color, std::optional<Point> p, double winrate, double wl, double sl)
{
    return {n, color, p, winrate, 0, wl, sl};
}

TEST(FactSheets, LossItemsGradeAndRoundTheLoss)
{
    struct Case {
        double wl, sl;
        std::optional<Point> p;
        const char *item;
    };
    // Both losses must reach a grade's limit: 10% with 4 points is 恶手, 5% with 2 points is 失误,
    // less is 小亏. Raw values are graded, so 3.9 points prints as 4 yet drops a grade. A loss under
    // 1 point is left out of the text, and 12.5% rounds up to 13%.
    const Case cases[] = {
        {0.10, 4.0, D4, "第 12 手 黑 D4：胜率 −10%、约 −4 目（恶手）"},
        {0.10, 3.9, D4, "第 12 手 黑 D4：胜率 −10%、约 −4 目（失误）"},
        {0.05, 2.0, D4, "第 12 手 黑 D4：胜率 −5%、约 −2 目（失误）"},
        {0.04, 10.0, D4, "第 12 手 黑 D4：胜率 −4%、约 −10 目（小亏）"},
        {0.125, 0.9, std::nullopt, "第 12 手 黑 停一手：胜率 −13%（小亏）"},
        {0.2, 1.0, Q16, "第 12 手 黑 Q16：胜率 −20%、约 −1 目（小亏）"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FactSheets::lossItem(entry(12, Stone::black, c.p, 0.5, c.wl, c.sl), 19), QString::fromUtf8(c.item));
}

TEST(FactSheets, WorstMoveIsTheFocusColoursLargestStoneLoss)
{
    // Moves 1 and 5 lose the same 12%, so 3 points against 2 decides for move 1. Move 4 loses more
    // win rate, but its 1.5 points keep it out.
    const std::vector<MoveAnalysis> analyses{
        {0, std::nullopt, std::nullopt, 0.5, 0, 0, 0},
        entry(1, Stone::black, D4, 0.4, 0.12, 3),
        entry(2, Stone::white, Q16, 0.8, 0.40, 9),
        entry(3, Stone::black, std::nullopt, 0.3, 0.30, 9),   // a pass never counts
        entry(4, Stone::black, Point{4, 4}, 0.2, 0.20, 1.5),  // too few points
        entry(5, Stone::black, Point{5, 5}, 0.1, 0.12, 2),
    };
    EXPECT_EQ(FactSheets::worstMoveIndex(analyses, Stone::black), 1u);
    EXPECT_EQ(FactSheets::worstMoveIndex(analyses, std::nullopt), 2u);
    EXPECT_EQ(FactSheets::worstMoveIndex({analyses[0], analyses[3], analyses[4]}, Stone::black), std::nullopt);
}

// Each move loses 1% and 0.2 points, too little to be listed as a mistake. The start position
// takes slot 0, so index equals move number and a test can replace analyses[5] to change move 5.
std::vector<MoveAnalysis> steadyReview(int analysed)
{
    std::vector<MoveAnalysis> analyses{{0, std::nullopt, std::nullopt, 0.45, 0, 0, 0}};
    for (int n = 1; n <= analysed; ++n)
        analyses.push_back(entry(n, n % 2 ? Stone::black : Stone::white, Point{n % 19, n / 19}, 0.45 + n * 0.005, 0.01,
                                 0.2));
    return analyses;
}

TEST(FactSheets, ReviewWarnsWhereTheAnalysisStops)
{
    // With 34 of 40 moves analysed, the text must warn that move 35 onwards is unknown. The trend
    // takes the start, each tenth move and the last analysed one: 0.45 + 34 * 0.005 = 62%.
    std::vector<MoveAnalysis> analyses = steadyReview(34);
    EXPECT_EQ(FactSheets::reviewFacts(analyses, 40, std::nullopt, 19),
              QStringLiteral("【整局回顾】共 40 手。⚠️ 这次只回顾到第 34 手，第 35 手起还没分析，不要对那之后的着法下结论。\n"
                             "黑棋胜率走势：开局 45% → 第 10 手 50% → 第 20 手 55% → 第 30 手 60% → 第 34 手 62%。\n"
                             "双方都没有明显失误。\n"));
    // The start plus 30 moves now covers the whole game, so the warning goes and the last sample
    // is called 现在.
    analyses.resize(31);
    EXPECT_TRUE(FactSheets::reviewFacts(analyses, 30, Stone::white, 19)
                    .startsWith(QStringLiteral("【整局回顾】共 30 手，听讲的人执白。\n"
                                               "黑棋胜率走势：开局 45% → 第 10 手 50% → 第 20 手 55% → 现在 60%。\n")));
    EXPECT_EQ(FactSheets::reviewFacts({analyses[0]}, 0, std::nullopt, 19), QString());
}

TEST(FactSheets, ReviewListsTheFocusLossesAndTheOpponentsWorst)
{
    std::vector<MoveAnalysis> analyses = steadyReview(12);
    analyses[3] = entry(3, Stone::black, D4, 0.3, 0.03, 0.5);
    analyses[5] = entry(5, Stone::black, Q16, 0.3, 0.15, 6);
    // A pass is listed here with its loss, although worstMoveIndex skips passes. The 2.5 points
    // round up to 3.
    analyses[7] = entry(7, Stone::black, std::nullopt, 0.3, 0.06, 2.5);
    analyses[9] = entry(9, Stone::black, Point{0, 0}, 0.3, 0.04, 1);
    analyses[4] = entry(4, Stone::white, Point{1, 1}, 0.3, 0.05, 1);
    analyses[6] = entry(6, Stone::white, Point{2, 2}, 0.3, 0.08, 3);
    const QStringList black = FactSheets::reviewFacts(analyses, 12, Stone::black, 19).split(QLatin1Char('\n'));
    EXPECT_EQ(black[2],
              QStringLiteral("听讲的人损失最大的几手：第 5 手 黑 Q16：胜率 −15%、约 −6 目（恶手）；"
                             "第 7 手 黑 停一手：胜率 −6%、约 −3 目（失误）；第 9 手 黑 A19：胜率 −4%、约 −1 目（小亏）。"));
    EXPECT_EQ(black[3], QStringLiteral("对手损失最大的一手：第 6 手 白 C17：胜率 −8%、约 −3 目（失误）。"));

    const QStringList both = FactSheets::reviewFacts(analyses, 12, std::nullopt, 19).split(QLatin1Char('\n'));
    EXPECT_TRUE(both[2].startsWith(QStringLiteral("损失最大的几手：第 5 手 黑 Q16")));
    // Without a focus colour there is no opponent line; split leaves this empty string after the
    // final newline.
    EXPECT_EQ(both[3], QString());

    const QStringList calm = FactSheets::reviewFacts(steadyReview(12), 12, Stone::black, 19).split(QLatin1Char('\n'));
    EXPECT_EQ(calm[2], QStringLiteral("听讲的人没有明显失误，目前的差距是细微的累计，不是某一手的问题。"));
}

TEST(FactSheets, LocalProblemsAreSmallClustersOfSetUpStones)
{
    const auto row = [](int from, int to) {
        GoBoard board(19);
        for (int x = from; x <= to; ++x)
            board.setStone(x, 10, x % 2 ? Stone::black : Stone::white);
        return board;
    };
    // Columns 3 to 10 span 8 and still count as local; 3 to 11 span 9 and do not.
    EXPECT_TRUE(FactSheets::isLocalProblem(true, row(3, 10)));
    EXPECT_FALSE(FactSheets::isLocalProblem(true, row(3, 11)));
    EXPECT_FALSE(FactSheets::isLocalProblem(false, row(3, 5)));
    EXPECT_FALSE(FactSheets::isLocalProblem(true, GoBoard(19)));
    GoBoard crowded(19);
    // A 5 by 5 block is narrow enough, so this tests the stone limit alone: 25 are too many, and
    // removing one makes the position local again.
    for (int i = 0; i < 25; ++i)
        crowded.setStone(i % 5, i / 5, Stone::black);
    EXPECT_FALSE(FactSheets::isLocalProblem(true, crowded));
    crowded.setStone(4, 4, Stone::empty);
    EXPECT_TRUE(FactSheets::isLocalProblem(true, crowded));
    EXPECT_EQ(FactSheets::countStones(crowded, Stone::black), 24);
}

TEST(FactSheets, SituationNamesTheModeTheEndAndTheTrialMoves)
{
    // The first expected text relies on the defaults of vsAI and toPlay: a game against the AI,
    // Black to move.
    FactSheets::Situation s;
    s.moveCount = 12;
    s.rankLabel = QStringLiteral("业余3段");
    s.humanColor = Stone::white;
    EXPECT_EQ(FactSheets::situationBrief(s),
              QStringLiteral("【你现在在哪】和 AI 陪练对局（业余3段），听讲的人执白，第 12 手已下完，轮黑。\n"));
    s.vsAI = false;
    s.toPlay = Stone::white;
    EXPECT_EQ(FactSheets::situationBrief(s),
              QStringLiteral("【你现在在哪】自由模式（两边都是人下 / 自己摆研究），第 12 手已下完，轮白。\n"));
    s.hasSetup = true;
    s.blackStones = 5;
    s.whiteStones = 4;
    EXPECT_EQ(FactSheets::situationBrief(s),
              QStringLiteral("【你现在在哪】摆棋态（局部题 / 自己摆的局面），盘上黑 5 子、白 4 子，已走 12 手，轮白。\n"));

    s.hasSetup = false;
    // Each ending is cleared before the next is set, so this test does not settle which one wins
    // when two are present. The side to move is printed even after the end.
    s.isOver = true;
    s.resignedColor = Stone::black;
    EXPECT_TRUE(FactSheets::situationBrief(s).endsWith(QStringLiteral("轮白。对局已结束：黑认输。\n")));
    s.resignedColor.reset();
    s.endedByPasses = true;
    EXPECT_TRUE(FactSheets::situationBrief(s).endsWith(QStringLiteral("轮白。对局已结束（双方停一手）。\n")));
    // An accepted judgement or a loaded record ends with its own result.
    s.endedByPasses = false;
    s.resultText = QStringLiteral("黑棋胜 3.5 目");
    EXPECT_TRUE(FactSheets::situationBrief(s).endsWith(QStringLiteral("轮白。对局已结束：黑棋胜 3.5 目。\n")));
}

TEST(FactSheets, TrialMovesCarryTheWinRateWhereBothSidesAreAnalysed)
{
    FactSheets::Situation s;
    s.vsAI = false;
    s.moveCount = 13;
    s.trialActive = true;
    s.trialStart = 10;
    for (int i = 0; i < 13; ++i)
        s.moves.push_back({i % 2 ? Stone::white : Stone::black, Point{i, 0}, {}});
    s.moves[11].point.reset();
    // Slot 0 is the start, so the index is the move number, whereas moves[0] is move 1. Thirteen
    // values reach move 12 and leave move 13 without a win rate. Move 12 falls from 0.5 to 0.424,
    // printed as 42% and -8%.
    for (double w : {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.424})
        s.analyses.push_back({int(s.analyses.size()), std::nullopt, std::nullopt, w, 0, 0, 0});
    EXPECT_EQ(FactSheets::situationBrief(s),
              QStringLiteral("【你现在在哪】自由模式（两边都是人下 / 自己摆研究），第 13 手已下完，轮黑。\n"
                             "⚠️ 正在试下：从第 10 手的局面起试了 3 手（退出试下会全部撤回、不算正式对局）："
                             "试下第 1 手 黑 L19（黑胜率 50%）、试下第 2 手 白 停一手（黑胜率 42%，-8%）、试下第 3 手 黑 N19"
                             "。「我试的那手」「刚才那手」指的就是这里的手。\n"));
}

TEST(FactSheets, VariationBriefMarksTheStonesNotShownYet)
{
    FactSheets::Variation v;
    EXPECT_EQ(FactSheets::variationBrief(v), std::nullopt);
    v.moves = {{3, 15}, {15, 3}, {2, 16}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    v.firstColor = Stone::white;
    // step counts the stones shown and offset shifts the printed numbers: 30 + 3 shows up to 33,
    // so 34 to 38 are marked. The later step of 99 is held to the 8 moves, giving 38.
    v.step = 3;
    v.offset = 30;
    const QStringList lines = FactSheets::variationBrief(v)->split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0],
              QStringLiteral("【棋盘上正在播放的变化】这是一条 AI 推荐的变化，共 8 手，棋子上标着数字，当前显示到第 33 号。"));
    EXPECT_EQ(lines[1],
              QStringLiteral("变化着法：31 白 D4、32 黑 Q16、33 白 C3、34 黑 A19（还没显示）、35 白 B19（还没显示）、"
                             "36 黑 C19（还没显示）、37 白 D19（还没显示）、38 黑 E19（还没显示）。"));
    EXPECT_TRUE(lines[2]
                    .startsWith(QStringLiteral("用户这时说「第 N 手」「N 号」「标着 N 的那颗」，指的是**这个变化里**")));
    v.title = QStringLiteral("实战的后续");
    v.step = 99;
    EXPECT_TRUE(FactSheets::variationBrief(v)->startsWith(
        QStringLiteral("【棋盘上正在播放的变化】这是实战的后续，共 8 手，棋子上标着数字，当前显示到第 38 号。\n")));
}

BoardEval evalOf(double winrate, double lead, std::optional<OwnershipMap> ownership = std::nullopt)
{
    return {winrate, lead, std::move(ownership), 9, 600};
}

TEST(FactSheets, WhatIfComparesTheAskedMoveAndNamesBothPoints)
{
    FactSheets::WhatIf w;
    w.asked = QStringLiteral("C3");
    w.title = QStringLiteral("当前局面");
    w.color = Stone::white;
    w.size = 9;
    w.board = GoBoard(9);
    w.askedEval = evalOf(0.62, 1.25);
    EXPECT_EQ(FactSheets::whatIfText(w),
              QStringLiteral("【试算：你问的 C3】\n在当前局面上白走 C3：黑胜率 62%，黑领先约 1.3 目\n"));

    // White asks C3 against G7: C3 is worse for White by 12% and 3.5 points.
    OwnershipMap askedMap(81, 0.0), comparedMap(81, 0.0);
    setAll(askedMap, 9, {{0, 0}, {1, 0}, {2, 0}}, 1.0);  // White loses the top left after C3
    w.askedEval = evalOf(0.62, 1.25, askedMap);
    w.compared = QStringLiteral("G7");
    // White's loss is the rise in Black's figures: 0.62 − 0.50 is 12%, and 1.25 − (−2.25) is 3.5
    // points, which the gap line rounds to 4.
    w.comparedEval = evalOf(0.50, -2.25, comparedMap);
    EXPECT_EQ(FactSheets::whatIfText(w),
              QStringLiteral("【试算：你问的 C3】\n"
                             "在当前局面上白走 C3：黑胜率 62%，黑领先约 1.3 目\n"
                             "对比白走 G7（变化 / 推荐里的那手）：黑胜率 50%，白领先约 2.3 目\n"
                             "C3 比 G7 差约 12% / 3.5 目。\n"
                             "C3 比 G7 亏在：整体差约 4 目；左上角少了约 3 目\n"));

    // Asked move better, and no difference in the maps: the "very close" line names both points.
    w.askedEval = evalOf(0.40, -3.0, comparedMap);
    // C3 is now the better move for White by 0.2 points, so the closing line puts the weaker G7
    // first.
    w.comparedEval = evalOf(0.40, -2.8, comparedMap);
    EXPECT_TRUE(FactSheets::whatIfText(w)
                    .endsWith(QStringLiteral("C3 比 G7 好约 0% / 0.2 目。\nG7 与 C3 差别很小，可以算同样的选择。\n")));

    EXPECT_EQ(FactSheets::whatIfOccupied(QStringLiteral("D4"), QStringLiteral("当前局面")),
              QStringLiteral("【试算：你问的 D4】在当前局面上 D4 已经有子了，不能走。\n"));
    EXPECT_EQ(FactSheets::whatIfIllegal(QStringLiteral("A1"), QStringLiteral("变化前 2 手之后的局面"), Stone::black),
              QStringLiteral("【试算：你问的 A1】在变化前 2 手之后的局面上 黑走 A1 不合法（自杀或打劫禁着）。\n"));
}

TEST(FactSheets, WhatIfGroupLinesNameBothPoints)
{
    FactSheets::WhatIf w;
    w.asked = QStringLiteral("E5");
    w.title = QStringLiteral("当前局面");
    w.color = Stone::black;
    w.size = 9;
    w.board = boardFromRows({".........", ".........", "......O..", ".........", ".........", ".........", ".........",
                             ".........", "........."});
    w.askedEval = evalOf(0.7, 5, mapWith(9, {{{6, 2}, 0.75}}));
    w.compared = QStringLiteral("F7");
    // The asked move is the better one here, 5 points against 2, so F7 is described as losing. G7
    // changes by 1.5, which gives a group item but is too little for a zone item.
    w.comparedEval = evalOf(0.6, 2, mapWith(9, {{{6, 2}, -0.75}}));
    EXPECT_TRUE(FactSheets::whatIfText(w).endsWith(
        QStringLiteral("F7 比 E5 亏在：整体差约 3 目；白 G7 一带 1 子：F7 走后是「安定」，E5 走后是「基本已死」\n")));
}

TEST(FactSheets, CandidatesAndTheJudgementUseTheRootEvaluation)
{
    const GoBoard board = boardFromRows({".........", ".........", "......O..", ".........", ".........", ".........",
                                         "..X......", ".........", "........."});
    PositionAnalysis analysis;
    // The candidates are measured against this root lead: 4.0 − 1.0 prints as +3.
    analysis.eval = evalOf(0.5, 1.0, mapWith(9, {{{6, 2}, -0.8}}));
    MoveSuggestion first;
    first.point = {5, 2};
    first.scoreLead = 4.0;
    first.pv = {{5, 2}, {6, 1}};
    first.movesOwnership = mapWith(9, {{{6, 2}, -0.1}});
    MoveSuggestion second;
    second.point = {2, 2};
    second.order = 1;
    // This suggestion has a lead but no map and no line of play, so only its landing point is
    // described.
    second.scoreLead = 3.4;
    analysis.suggestions = {first, second};

    const QStringList texts = FactSheets::candidateFacts(analysis, board, 9, Stone::black, 21);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0],
              QStringLiteral("【候选 1：F7】\n落点：上边三线 F7\n后续变化：黑 F7、白 G8（前 2 手）\n"
                             "这手之后：整体约 +3 目；白 G7 一带 1 子：安定 → 未定，正在争\n作用：攻击白 G7 一带\n"));
    EXPECT_EQ(texts[1], QStringLiteral("【候选 2：C7】\n落点：左上角三线 C7\n"));
    // White to move sees the leads the other way round.
    EXPECT_TRUE(FactSheets::candidateFacts(analysis, board, 9, Stone::white, 21)[0]
                    .contains(QStringLiteral("整体约 −3 目")));

    const OwnershipMap ownership = *analysis.eval.ownership;
    // The expected text is assembled from BoardBrief's own output, so this checks which parts
    // appear and in what order, not their wording. Only the first candidate is included.
    EXPECT_EQ(FactSheets::evalFacts(ownership, board, 9, analysis, Stone::black, 21),
              BoardBrief::zoneOverview(ownership, 9) + QLatin1Char('\n') + BoardBrief::build(board, 9, ownership)
                  + QStringLiteral("【眼下最紧要的一手（轮到黑棋）】\n") + texts[0]);
    EXPECT_EQ(FactSheets::evalFacts(ownership, board, 9, std::nullopt, Stone::black, 21),
              BoardBrief::zoneOverview(ownership, 9) + QLatin1Char('\n') + BoardBrief::build(board, 9, ownership));
}

}  // namespace
