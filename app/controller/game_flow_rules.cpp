/*
 * Turns engine evaluations, scores and analysed moves into the decisions and wording of the game
 * dialogs. Every function works from its arguments alone. Leads are counted from Black's side,
 * negative when White leads, and win rates are Black's as fractions, turned into percent only in
 * the texts. The winner comes from game_texts::winner() and the weight of a loss from
 * review_rules::lossSeverity(), so changes to those rules belong there.
 */
#include "controller/game_flow_rules.h"

#include "coach/review_rules.h"
#include "controller/game_texts.h"
#include "core/number_text.h"

#include <cmath>

namespace game_flow_rules {

namespace {

QString fixed(double value, int decimals)
{
    return QString::fromStdString(fixedText(value, decimals));
}

}  // namespace

bool judgementDecisive(double blackWinrate)
{
    // Both bounds count as decisive: 0.85 and 0.15 pass, 0.84 does not.
    return blackWinrate >= 0.85 || blackWinrate <= 0.15;
}

QString judgementLeader(double blackLead)
{
    return blackLead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋");
}

QString judgementHeadline(const BoardEval &eval)
{
    // The name carries the side, so the number loses its sign: a lead of -3.5 reads as White ahead
    // by 3.5.
    return judgementLeader(eval.blackLead) + QStringLiteral(" 领先约 ") + fixed(std::fabs(eval.blackLead), 1)
           + QStringLiteral(" 目");
}

QString judgementWinrateLine(const BoardEval &eval)
{
    return QStringLiteral("黑棋胜率约 ") + fixed(eval.blackWinrate * 100, 0) + QStringLiteral("%");
}

QString undecidedText(const BoardEval &eval)
{
    const bool blackLeads = eval.blackLead >= 0;
    // The leader is chosen by points, and the rate is turned to the same side: a lead of -2 with a
    // Black win rate of 0.4 gives White 60%.
    const double leaderRate = blackLeads ? eval.blackWinrate * 100 : (1 - eval.blackWinrate) * 100;
    return QStringLiteral("棋局还在进行中，目前 ") + judgementLeader(eval.blackLead) + QStringLiteral(" 略优（领先约 ")
           + fixed(std::fabs(eval.blackLead), 1) + QStringLiteral(" 目、胜率 ") + fixed(leaderRate, 0)
           + QStringLiteral("%），但差距还在能追回的范围内，现在下结论为时尚早。\n\n"
                            "继续下完，或者等一方明显占优时再判。想随时了解形势，可以用「形势判断」。");
}

QString resultDetail(bool resigned, const std::optional<BoardEval> &judgement, const ScoreResult &score)
{
    if (resigned)
        return QStringLiteral("认输结束");
    if (judgement)
        return QStringLiteral("AI 数子 · 黑棋胜率 ") + fixed(judgement->blackWinrate * 100, 0) + QStringLiteral("%");
    return QStringLiteral("黑 ") + fixed(score.black, 0) + QStringLiteral(" 子\u3000白 ") + fixed(score.white, 0)
           + QStringLiteral(" 子\n贴目 ") + QString::fromStdString(komiText(score.komi));
}

std::optional<bool> humanWon(bool vsAI, Stone humanColor, std::optional<Stone> resignedColor,
                             const std::optional<BoardEval> &judgement, const ScoreResult &score)
{
    if (!vsAI)
        return std::nullopt;
    const std::optional<double> judgedLead = judgement ? std::optional<double>(judgement->blackLead) : std::nullopt;
    return game_texts::winner(resignedColor, judgedLead, score) == humanColor;
}

bool shouldUpload(const UploadCase &c)
{
    if (c.moves <= 0)
        return false;
    if (c.finished)
        return true;
    return !c.isRecord && c.moves >= 12 && !c.alreadyUploaded;
}

QString unfinishedResult(int moves)
{
    return QStringLiteral("未下完（第 %1 手）").arg(moves);
}

bool isBlunder(const MoveAnalysis &a)
{
    return review_rules::lossSeverity(a.winrateLoss, a.scoreLoss) == review_rules::LossSeverity::blunder;
}

bool isMistake(const MoveAnalysis &a)
{
    return review_rules::lossSeverity(a.winrateLoss, a.scoreLoss) != review_rules::LossSeverity::none;
}

std::optional<ReviewSummary> reviewSummary(const std::vector<MoveAnalysis> &analyses, Stone focus)
{
    ReviewSummary s;
    int count = 0;
    double lossSum = 0;
    for (const MoveAnalysis &a : analyses) {
        if (a.moveNumber <= 0 || a.color != focus)
            continue;
        ++count;
        lossSum += a.winrateLoss;
        s.blunderCount += isBlunder(a) ? 1 : 0;
        s.mistakeCount += isMistake(a) ? 1 : 0;
    }
    // With no move to average, none is returned; this also keeps the division below from a zero
    // count.
    if (count == 0)
        return std::nullopt;
    s.avgLoss = lossSum / count;
    return s;
}

QString saveFileName(const QDateTime &localTime)
{
    // Cuts off the seconds. The T and the colon then become hyphens, in two steps by way of a
    // space, because Windows allows no colon in a file name.
    QString stamp = localTime.toString(Qt::ISODate).left(16);  // 2026-03-07T21:05
    stamp.replace(QLatin1Char('T'), QLatin1Char(' '));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("对局_") + stamp + QStringLiteral(".sgf");
}

}  // namespace game_flow_rules
