/*
 * Prepares what accompanies a question to the coach. Three pattern searches read the question
 * itself for board points, a move number and signs that it concerns the whole game. boardContext
 * and toolContext write the position and the tool summaries as text, and trialFor settles from
 * which position a what-if move starts. Nothing but the constant patterns and letters is kept
 * between calls, so the functions can be called in any order.
 */
#include "coach/question_context.h"

#include "coach/board_brief.h"
#include "core/number_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

std::vector<Point> QuestionContext::coordsInQuestion(const QString &question, int size)
{
    // The lookarounds demand a coordinate standing alone: "AD4" fails on the letter before it and
    // "D123" on the digits after it.
    static const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9])([A-HJ-Ta-hj-t])(1[0-9]|[1-9])(?![0-9])"));
    static const QString letters = QString::fromLatin1(kColumnLetters.data(), qsizetype(kColumnLetters.size()));
    std::vector<Point> points;
    for (auto it = pattern.globalMatch(question); it.hasNext() && points.size() < 2;) {
        const QRegularExpressionMatch m = it.next();
        const int x = int(letters.indexOf(m.captured(1).toUpper()));
        // Rows count up from the bottom edge while y counts down from the top: row 16 is y = 3 on
        // a 19 board. On a 9 board it gives -7 and is skipped below.
        const int y = size - m.captured(2).toInt();
        if (x < 0 || x >= size || y < 0 || y >= size)
            continue;
        const Point p{x, y};
        // A repeated point does not use up one of the two places.
        if (std::find(points.begin(), points.end(), p) == points.end())
            points.push_back(p);
    }
    return points;
}

bool QuestionContext::asksAboutGame(const QString &question)
{
    static const QRegularExpression pattern(QStringLiteral(
        "哪一手|哪手|哪几手|哪步|哪一步|没下好|下错|下坏|失误|恶手|亏|落后|优势|劣势|差在|输在|错在|哪里错|哪儿错|复盘|整局|前面|刚才|之前|开局|胜率"));
    return pattern.match(question).hasMatch();
}

std::optional<int> QuestionContext::nthMove(const QString &question)
{
    static const QRegularExpression pattern(QStringLiteral("第\\s*(\\d+)\\s*手"));
    const QRegularExpressionMatch m = pattern.match(question);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern accepts any number of digits, so conversion can overflow. Throwing keeps that
    // case apart from a question without a move number.
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    if (!ok)
        throw NumberTooLarge();
    return n;
}

QString QuestionContext::boardContext(const Board &b)
{
    QString text =
        QStringLiteral("棋盘 ") + QString::number(b.size) + QStringLiteral(" 路，贴目 ")
        + QString::fromStdString(komiText(b.komi)) + QStringLiteral("。模式：")
        + (b.vsAI ? QStringLiteral("AI 对弈（") + b.rankLabel + QStringLiteral("）") : QStringLiteral("自由模式"))
        + QStringLiteral("，你")
        + (b.humanColor == Stone::black ? QStringLiteral("执黑（先手）") : QStringLiteral("执白（后手）"))
        + QStringLiteral("。\n");
    text += QStringLiteral("已下 ") + QString::number(b.moves.size()) + QStringLiteral(" 手，当前轮到 ")
            + (b.toPlay == Stone::black ? QStringLiteral("黑棋") : QStringLiteral("白棋")) + QStringLiteral("。\n");
    text += QStringLiteral("黑方提子 ") + QString::number(b.capturedByBlack) + QStringLiteral(" 个，白方提子 ")
            + QString::number(b.capturedByWhite) + QStringLiteral(" 个。\n");
    if (b.isOver)
        text += QStringLiteral("本局已结束：") + b.resultText + QStringLiteral("。\n");
    // Appended unchanged, as are the variation and events briefs, so each must bring its own
    // punctuation and line breaks.
    text += b.situation;
    // For a local problem the evaluation is withheld even when there is one, in keeping with the
    // instruction not to mention winrate or points.
    if (b.localProblem) {
        text += QStringLiteral("这是一道摆出来的局部题（死活/手筋），不是一整盘棋。\n"
                               "胜率和目数在这里没有意义，不要提，也不要说谁\"优势\"\"领先\"。\n"
                               "该讲的是这块棋的死活、气、要点在哪。\n"
                               "另外：引擎推荐的着法是按**全局最大**算出来的，在局部题上它可能去占别处的大场，"
                               "未必是这道题的正解。拿不准时就说\"引擎推荐这里\"，别断言那是标准答案。\n");
    } else if (b.positionEval) {
        const BoardEval &e = *b.positionEval;
        // The winrate is a fraction and the lead is Black's: 0.534 prints as 53%, and a lead of
        // -2.5 as White ahead by 2.5.
        text += QStringLiteral("最近一次形势判断：黑棋胜率约") + QString::number(roundHalfAway(100 * e.blackWinrate))
                + QStringLiteral("%，") + (e.blackLead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋"))
                + QStringLiteral(" 领先约 ") + QString::fromStdString(fixedText(std::abs(e.blackLead), 1))
                + QStringLiteral(" 目。\n");
    }
    if (b.variation)
        text += *b.variation;
    if (!b.moves.empty()) {
        QStringList recent;
        // Testing the size first keeps the unsigned subtraction from wrapping. After 40 moves it
        // starts at index 34 and lists moves 35 to 40.
        const std::size_t from = b.moves.size() > 6 ? b.moves.size() - 6 : 0;
        for (std::size_t i = from; i < b.moves.size(); ++i) {
            const Move &m = b.moves[i];
            recent << QStringLiteral("第") + QString::number(i + 1) + QStringLiteral("手 ") + CoachText::color(m.color)
                          + (m.point ? QLatin1Char(' ') + BoardBrief::gtpCoord(m.point->x, m.point->y, b.size)
                                     : QStringLiteral(" 虚手"));
        }
        text += QStringLiteral("最近几手：") + recent.join(QStringLiteral("，")) + QStringLiteral("。\n");
    }
    return text + b.events;
}

std::optional<QString> QuestionContext::toolContext(const std::optional<QString> &suggest,
                                                    const std::optional<QString> &eval)
{
    QStringList parts;
    if (suggest)
        parts << *suggest;
    if (eval)
        parts << *eval;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('\n'));
}

QuestionContext::Trial QuestionContext::trialFor(const Shown &shown, std::optional<int> nth)
{
    if (shown.variation.empty())
        return {{}, shown.firstSuggestion, std::nullopt, QStringLiteral("当前局面")};
    const int length = int(shown.variation.size());
    int n = shown.variationStep;
    // The offset turns the label on a stone into its place in the variation: label 23 with offset
    // 20 is the third stone.
    if (nth)
        n = *nth - shown.variationOffset;
    // Labels outside the variation go to its nearest end, and a step of 0 becomes 1. The early
    // return guarantees length is at least 1, which clamp needs for a valid range.
    n = std::clamp(n, 1, length);
    Stone color = shown.variationFirstColor;
    for (int i = 1; i < n; ++i)
        color = opponent(color);
    // The prefix stops before stone n, which becomes the move to compare with. For n = 3 it holds
    // two stones, and the colour has flipped twice, back to the first.
    return {std::vector<Point>(shown.variation.begin(), shown.variation.begin() + (n - 1)),
            shown.variation[std::size_t(n - 1)], color,
            n == 1 ? QStringLiteral("当前局面（变化的第 1 手处）")
                   : QStringLiteral("变化前 ") + QString::number(n - 1) + QStringLiteral(" 手之后的局面")};
}
