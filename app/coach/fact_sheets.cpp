/*
 * Builds the Chinese fact texts the coach works from, each computed from its arguments with
 * nothing kept between calls. In the analyses, entry 0 is the start and entry i the position after
 * move i, so loops over moves begin at 1. Win rates are fractions seen from Black and leads are
 * Black positive; a factor of +1 or −1 turns differences to the mover's side. lossItem supplies
 * the lines of reviewFacts, candidateFacts the last part of evalFacts, and whatIfText rewords what
 * MoveFacts::describeGap returns.
 */
#include "coach/fact_sheets.h"

#include "coach/review_rules.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes a fraction, not a percentage: 0.537 becomes "54%".
QString percent(double fraction)
{
    return CoachText::rounded(100 * fraction) + QLatin1Char('%');
}

QString oneDecimal(double value)
{
    return QString::fromStdString(fixedText(value, 1));
}

// Entries after the start, largest loss of win rate first (ties keep move order).
std::vector<const MoveAnalysis *> byLoss(const std::vector<MoveAnalysis> &analyses, double floor, const auto &keep)
{
    // The pointers refer to the caller's vector, so it must outlive the result and stay unchanged
    // meanwhile. A loss equal to the floor is kept.
    std::vector<const MoveAnalysis *> picked;
    for (std::size_t i = 1; i < analyses.size(); ++i)
        if (keep(analyses[i]) && analyses[i].winrateLoss >= floor)
            picked.push_back(&analyses[i]);
    std::stable_sort(picked.begin(), picked.end(),
                     [](const MoveAnalysis *a, const MoveAnalysis *b) { return a->winrateLoss > b->winrateLoss; });
    return picked;
}

// The win rate stays Black's, but the lead names whoever is ahead: a lead of −3.5 reads as White
// ahead by 3.5. A lead of exactly 0 is worded as Black's.
QString evalLine(const QString &label, const BoardEval &e)
{
    return label + QStringLiteral("：黑胜率 ") + percent(e.blackWinrate) + QStringLiteral("，")
           + (e.blackLead >= 0 ? QStringLiteral("黑") : QStringLiteral("白")) + QStringLiteral("领先约 ")
           + oneDecimal(std::fabs(e.blackLead)) + QStringLiteral(" 目");
}

}  // namespace

QString FactSheets::lossGrade(double winrateLoss, double scoreLoss)
{
    switch (review_rules::lossSeverity(winrateLoss, scoreLoss)) {
    case review_rules::LossSeverity::blunder:
        return QStringLiteral("恶手");
    case review_rules::LossSeverity::mistake:
        return QStringLiteral("失误");
    case review_rules::LossSeverity::none:
        // Falls through to the mildest word, because lossItem prints a grade whatever the size of
        // the loss.
        break;
    }
    return QStringLiteral("小亏");
}

QString FactSheets::lossItem(const MoveAnalysis &entry, int size)
{
    QString item = QStringLiteral("第 ") + QString::number(entry.moveNumber) + QStringLiteral(" 手 ")
                   + CoachText::color(entry.color.value_or(Stone::black)) + QLatin1Char(' ')
                   + CoachText::move(entry.point, size) + QStringLiteral("：胜率 −") + percent(entry.winrateLoss);
    // Smaller point losses are left out: 0.9 adds nothing, while 1.5 is shown as about −2.
    if (entry.scoreLoss >= 1)
        item += QStringLiteral("、约 −") + CoachText::rounded(entry.scoreLoss) + QStringLiteral(" 目");
    return item + QStringLiteral("（") + lossGrade(entry.winrateLoss, entry.scoreLoss) + QStringLiteral("）");
}

QStringList FactSheets::candidateFacts(const PositionAnalysis &analysis, const GoBoard &board, int size, Stone toMove,
                                       int nextMove)
{
    // Flips Black-positive leads for White. If the position stands at 3 and a candidate leads to
    // 1, White gains −1 × (1 − 3) = 2 points.
    const double s = toMove == Stone::black ? 1.0 : -1.0;
    QStringList texts;
    for (const MoveSuggestion &c : analysis.suggestions) {
        const QString label = QStringLiteral("候选 ") + QString::number(c.order + 1) + QStringLiteral("：")
                              + BoardBrief::gtpCoord(c.point.x, c.point.y, size);
        texts << MoveFacts::describeMove(c.movesOwnership, analysis.eval.ownership, board,
                                         s * (c.scoreLead - analysis.eval.blackLead), c.point, nextMove, toMove, size,
                                         label, c.pv);
    }
    return texts;
}

QString FactSheets::evalFacts(const OwnershipMap &ownership, const GoBoard &board, int size,
                              const std::optional<PositionAnalysis> &deep, Stone toMove, int nextMove)
{
    QString text =
        BoardBrief::zoneOverview(ownership, size) + QLatin1Char('\n') + BoardBrief::build(board, size, ownership);
    if (deep && !deep->suggestions.empty()) {
        // A copy with just the first suggestion makes candidateFacts return exactly one text, so
        // front() below has an element. The full evaluation goes along because the gain and the
        // ownership comparison are measured against it.
        PositionAnalysis first{deep->eval, {deep->suggestions.front()}};
        text += QStringLiteral("【眼下最紧要的一手（轮到") + CoachText::color(toMove) + QStringLiteral("棋）】\n")
                + candidateFacts(first, board, size, toMove, nextMove).front();
    }
    return text;
}

std::optional<std::size_t> FactSheets::worstMoveIndex(const std::vector<MoveAnalysis> &analyses,
                                                      std::optional<Stone> focus)
{
    std::optional<std::size_t> worst;
    for (std::size_t i = 1; i < analyses.size(); ++i) {
        const MoveAnalysis &e = analyses[i];
        // Moves that the review rules do not count as a mistake for this focus are skipped, so the
        // result can be empty even for a long game.
        if (review_rules::severityInReview(e, focus) == review_rules::LossSeverity::none)
            continue;
        // The strict comparison keeps the earlier move on a tie, and worst is tested first because
        // it holds no index until one is found.
        if (!worst || e.winrateLoss > analyses[*worst].winrateLoss)
            worst = i;
    }
    return worst;
}

QString FactSheets::reviewFacts(const std::vector<MoveAnalysis> &analyses, int moveCount, std::optional<Stone> focus,
                                int size)
{
    // With only the start entry there is no move to review; the check also protects the indexing
    // below.
    if (analyses.size() < 2)
        return {};
    const int c = int(analyses.size()) - 1;
    // The larger number wins, so a move count behind the analyses cannot shrink the total. With
    // 121 entries and 200 moves, c is 120, the total 200, and the text warns that analysis is
    // lacking from move 121.
    const int total = std::max(moveCount, c);
    const bool short_ = c < total;

    QString text = QStringLiteral("【整局回顾】共 ") + QString::number(total) + QStringLiteral(" 手");
    if (focus)
        text += QStringLiteral("，听讲的人执") + CoachText::color(*focus);
    if (short_)
        text += QStringLiteral("。⚠️ 这次只回顾到第 ") + QString::number(c) + QStringLiteral(" 手，第 ")
                + QString::number(c + 1) + QStringLiteral(" 手起还没分析，不要对那之后的着法下结论");
    text += QStringLiteral("。\n");

    QStringList trend{QStringLiteral("开局 ") + percent(analyses[0].blackWinrate)};
    // Stops before c because the last point is appended separately. For c = 30 the trend shows the
    // start, 10, 20 and then the final entry, without repeating 30.
    for (int k = 10; k < c; k += 10)
        trend << QStringLiteral("第 ") + QString::number(k) + QStringLiteral(" 手 ")
                     + percent(analyses[std::size_t(k)].blackWinrate);
    // "Now" is used only when the analyses reach the end of the game; otherwise the last point
    // carries its move number.
    trend << (short_ ? QStringLiteral("第 ") + QString::number(c) + QStringLiteral(" 手") : QStringLiteral("现在"))
                 + QLatin1Char(' ') + percent(analyses[std::size_t(c)].blackWinrate);
    text += QStringLiteral("黑棋胜率走势：") + trend.join(QStringLiteral(" → ")) + QStringLiteral("。\n");

    // The 0.03 floor lets in small losses, of which only the three largest are printed. If none
    // reaches it, the text says outright that there was no clear mistake.
    const auto losses = byLoss(analyses, 0.03, [&](const MoveAnalysis &e) { return review_rules::inFocus(e, focus); });
    if (!losses.empty()) {
        QStringList items;
        for (std::size_t i = 0; i < losses.size() && i < 3; ++i)
            items << lossItem(*losses[i], size);
        text += (focus ? QStringLiteral("听讲的人") : QString()) + QStringLiteral("损失最大的几手：")
                + items.join(QStringLiteral("；")) + QStringLiteral("。\n");
    } else {
        text += focus ? QStringLiteral("听讲的人没有明显失误，目前的差距是细微的累计，不是某一手的问题。\n")
                      : QStringLiteral("双方都没有明显失误。\n");
    }
    if (focus) {
        // The other side needs 0.05 to be mentioned, and only its largest loss is. An entry
        // without a colour also differs from the focus and so counts here.
        const auto theirs = byLoss(analyses, 0.05, [&](const MoveAnalysis &e) { return e.color != focus; });
        if (!theirs.empty())
            text += QStringLiteral("对手损失最大的一手：") + lossItem(*theirs.front(), size) + QStringLiteral("。\n");
    }
    return text;
}

int FactSheets::countStones(const GoBoard &board, Stone color)
{
    const auto cells = board.cells();
    return int(std::count(cells.begin(), cells.end(), color));
}

bool FactSheets::isLocalProblem(bool hasSetup, const GoBoard &board)
{
    if (!hasSetup)
        return false;
    const std::vector<PlacedStone> stones = board.allStones();
    // Rejecting an empty board here also means the box below has at least one stone to set its
    // bounds.
    if (stones.empty() || stones.size() > 24)
        return false;
    // The bounds start inside out, so the first stone replaces all four.
    int minX = board.size(), minY = board.size(), maxX = -1, maxY = -1;
    for (const PlacedStone &s : stones) {
        minX = std::min(minX, s.point.x);
        maxX = std::max(maxX, s.point.x);
        minY = std::min(minY, s.point.y);
        maxY = std::max(maxY, s.point.y);
    }
    // The difference is one less than the number of lines covered: columns 0 to 7 pass, columns 0
    // to 8 do not.
    return maxX - minX < 8 && maxY - minY < 8;
}

QString FactSheets::situationBrief(const Situation &s)
{
    QString text = QStringLiteral("【你现在在哪】");
    const QString moves = QString::number(s.moveCount);
    // A set-up position is tested first because vsAI may be true at the same time, as it is by
    // default.
    if (s.hasSetup)
        text += QStringLiteral("摆棋态（局部题 / 自己摆的局面），盘上黑 ") + QString::number(s.blackStones)
                + QStringLiteral(" 子、白 ") + QString::number(s.whiteStones) + QStringLiteral(" 子，已走 ") + moves
                + QStringLiteral(" 手，轮") + CoachText::color(s.toPlay) + QStringLiteral("。");
    else if (s.vsAI)
        text += QStringLiteral("和 AI 陪练对局（") + s.rankLabel + QStringLiteral("），听讲的人执")
                + CoachText::color(s.humanColor) + QStringLiteral("，第 ") + moves + QStringLiteral(" 手已下完，轮")
                + CoachText::color(s.toPlay) + QStringLiteral("。");
    else
        text += QStringLiteral("自由模式（两边都是人下 / 自己摆研究），第 ") + moves + QStringLiteral(" 手已下完，轮")
                + CoachText::color(s.toPlay) + QStringLiteral("。");

    if (s.isOver) {
        // Resignation takes precedence over passes. An ended game with no result text is also
        // worded as two passes, so the sentence is not left blank.
        if (s.resignedColor)
            text += QStringLiteral("对局已结束：") + CoachText::color(*s.resignedColor) + QStringLiteral("认输。");
        else if (s.endedByPasses || s.resultText.isEmpty())
            text += QStringLiteral("对局已结束（双方停一手）。");
        else
            text += QStringLiteral("对局已结束：") + s.resultText + QStringLiteral("。");
    }

    if (s.trialActive) {
        QStringList items;
        // Bounded by the move list as well as the count, since the two are handed in separately.
        for (int i = s.trialStart; i < s.moveCount && i < int(s.moves.size()); ++i) {
            const Move &m = s.moves[std::size_t(i)];
            QString item = QStringLiteral("试下第 ") + QString::number(i - s.trialStart + 1) + QStringLiteral(" 手 ")
                           + CoachText::color(m.color) + QLatin1Char(' ') + CoachText::move(m.point, s.size);
            // Move index i leads from entry i to entry i + 1. With the trial starting at 40, its
            // first move compares entries 40 and 41. The win rate is left out while the later
            // entry does not exist yet.
            if (std::size_t(i + 1) < s.analyses.size()) {
                const double before = s.analyses[std::size_t(i)].blackWinrate;
                const double after = s.analyses[std::size_t(i + 1)].blackWinrate;
                // Rounded from the raw difference, not from the printed percentages: 50.4 to 51.6
                // prints 52% with a change of +1, though 50 and 52 look two apart.
                const long long change = roundHalfAway(100 * (after - before));
                item += QStringLiteral("（黑胜率 ") + percent(after);
                // A change that rounds to zero is omitted. The number brings its own minus sign,
                // so only the plus is added by hand.
                if (change != 0)
                    item += QStringLiteral("，") + (change > 0 ? QStringLiteral("+") : QString())
                            + QString::number(change) + QLatin1Char('%');
                item += QStringLiteral("）");
            }
            items << item;
        }
        text += QStringLiteral("\n⚠️ 正在试下：从第 ") + QString::number(s.trialStart)
                + QStringLiteral(" 手的局面起试了 ") + QString::number(s.moveCount - s.trialStart)
                + QStringLiteral(" 手（退出试下会全部撤回、不算正式对局）：") + items.join(QStringLiteral("、"))
                + QStringLiteral("。「我试的那手」「刚才那手」指的就是这里的手。");
    }
    return text + QLatin1Char('\n');
}

std::optional<QString> FactSheets::variationBrief(const Variation &v)
{
    // No value, rather than an empty text, tells the caller that no variation is showing.
    if (v.moves.empty())
        return std::nullopt;
    const int n = int(v.moves.size());
    // A step outside the variation is clamped, so the shown position stays between no moves and
    // the full line.
    const int k = std::clamp(v.step, 0, n);
    QString text = QStringLiteral("【棋盘上正在播放的变化】这是")
                   + (v.title.isEmpty() ? QStringLiteral("一条 AI 推荐的变化") : v.title) + QStringLiteral("，共 ")
                   + QString::number(n) + QStringLiteral(" 手，棋子上标着数字，当前显示到第 ")
                   + QString::number(v.offset + k) + QStringLiteral(" 号。\n");
    QStringList items;
    // Only the first colour is given; the loop alternates from there, so the moves must be
    // strictly alternating.
    Stone color = v.firstColor;
    for (int i = 1; i <= n; ++i) {
        const Point &p = v.moves[std::size_t(i - 1)];
        // The offset continues the numbering of earlier stones. With offset 3, step 2 and 5 moves,
        // the items are numbered 4 to 8, the position shown is 5, and 6 to 8 are marked as not yet
        // shown.
        items << QString::number(v.offset + i) + QLatin1Char(' ') + CoachText::color(color) + QLatin1Char(' ')
                     + BoardBrief::gtpCoord(p.x, p.y, v.size) + (i > k ? QStringLiteral("（还没显示）") : QString());
        color = opponent(color);
    }
    text += QStringLiteral("变化着法：") + items.join(QStringLiteral("、")) + QStringLiteral("。\n");
    // Tells the coach to read a move number as the label on a stone. That works only while the
    // items above use the same offset numbering as the board.
    text +=
        QStringLiteral("用户这时说「第 N 手」「N 号」「标着 N 的那颗」，指的是**这个变化里**标着数字 N 的那颗子，"
                       "不是整局棋的第 N 手；回答要先复述清楚那颗子是谁在哪。用户问「为什么不走别处」时，"
                       "简报里没有那个点的推演，就如实说引擎只推演了这条变化、别处没算，可以建议点「试下」自己摆一下看形势。\n");
    return text;
}

QString FactSheets::whatIfText(const WhatIf &w)
{
    const double s = w.color == Stone::black ? 1.0 : -1.0;
    const QString color = CoachText::color(w.color);
    QString text =
        QStringLiteral("【试算：你问的 ") + w.asked + QStringLiteral("】\n")
        + evalLine(QStringLiteral("在") + w.title + QStringLiteral("上") + color + QStringLiteral("走 ") + w.asked,
                   w.askedEval)
        + QLatin1Char('\n');
    // Both the name and the evaluation of the second move are needed; otherwise the answer ends
    // after the asked move.
    if (!w.compared || !w.comparedEval)
        return text;
    const BoardEval &cmp = *w.comparedEval;
    // Percentage points from the mover's side. If White asks and Black's win rate is 0.40 against
    // 0.45, a is −1 × −0.05 × 100 = 5, so the asked move is called better by 5%.
    const double a = s * (w.askedEval.blackWinrate - cmp.blackWinrate) * 100;
    const double b = s * (w.askedEval.blackLead - cmp.blackLead);
    text += evalLine(QStringLiteral("对比") + color + QStringLiteral("走 ") + *w.compared
                         + QStringLiteral("（变化 / 推荐里的那手）"),
                     cmp)
            + QLatin1Char('\n');
    text += w.asked + QStringLiteral(" 比 ") + *w.compared + QLatin1Char(' ')
            + (a >= 0 ? QStringLiteral("好") : QStringLiteral("差")) + QStringLiteral("约 ")
            + CoachText::rounded(std::fabs(a)) + QStringLiteral("% / ") + oneDecimal(std::fabs(b))
            + QStringLiteral(" 目。\n");
    // Ownership is optional in an evaluation, and both maps are dereferenced below.
    if (!w.askedEval.ownership || !cmp.ownership)
        return text;
    // The lead, not the win rate, decides which move is treated as better; equal leads favour the
    // asked move.
    const bool askedBetter = b >= 0;
    const QString &better = askedBetter ? w.asked : *w.compared;
    const QString &worse = askedBetter ? *w.compared : w.asked;
    // The better move's ownership goes first and the worse one's fifth, so the better takes the
    // role of the first choice and the worse that of the played move. The gap is passed as a
    // magnitude because the order already carries its direction.
    QString gap = MoveFacts::describeGap(askedBetter ? *w.askedEval.ownership : *cmp.ownership, w.board, w.color,
                                         w.size, askedBetter ? *cmp.ownership : *w.askedEval.ownership, std::fabs(b));
    // Both moves are the user's here: every mention of "the played move" and "the first choice"
    // names the point instead.
    gap.replace(QStringLiteral("实际这手比 AI 首选亏在"),
                worse + QStringLiteral(" 比 ") + better + QStringLiteral(" 亏在"));
    // These replacements match exact phrases from describeGap. If the wording changes there, the
    // text passes through unreplaced and without an error. With D4 asked, Q16 compared and b =
    // −1.5, worse is D4 and better is Q16.
    gap.replace(QStringLiteral("实际这手与 AI 首选差别很小"),
                worse + QStringLiteral(" 与 ") + better + QStringLiteral(" 差别很小"));
    gap.replace(QStringLiteral("实际走后是"), worse + QStringLiteral(" 走后是"));
    gap.replace(QStringLiteral("首选走后是"), better + QStringLiteral(" 走后是"));
    return text + gap;
}

QString FactSheets::whatIfOccupied(const QString &asked, const QString &title)
{
    // Needs no colour, since an occupied point is closed to both sides.
    return QStringLiteral("【试算：你问的 ") + asked + QStringLiteral("】在") + title + QStringLiteral("上 ") + asked
           + QStringLiteral(" 已经有子了，不能走。\n");
}

QString FactSheets::whatIfIllegal(const QString &asked, const QString &title, Stone color)
{
    // Names the colour because legality can depend on who plays. The sentence offers suicide or ko
    // together, as the arguments do not say which applied.
    return QStringLiteral("【试算：你问的 ") + asked + QStringLiteral("】在") + title + QStringLiteral("上 ")
           + CoachText::color(color) + QStringLiteral("走 ") + asked + QStringLiteral(" 不合法（自杀或打劫禁着）。\n");
}
