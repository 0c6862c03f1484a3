/*
 * Grades the losses of analysed moves and words them for display. badMoves puts the entries
 * through severityInReview, which drops those out of scope before lossSeverity compares the
 * numbers. Nothing is kept between calls.
 */
#include "coach/review_rules.h"

#include "core/number_text.h"

namespace review_rules {

LossSeverity lossSeverity(double winrateLoss, double scoreLoss)
{
    if (winrateLoss >= 0.10 && scoreLoss >= 4.0)
        return LossSeverity::blunder;
    // Both losses must reach a grade's bounds: 0.12 with 3.0 points falls short of a blunder and
    // is a mistake, while 0.12 with 1.5 points is none.
    if (winrateLoss >= 0.05 && scoreLoss >= 2.0)
        return LossSeverity::mistake;
    return LossSeverity::none;
}

bool inFocus(const MoveAnalysis &entry, std::optional<Stone> focus)
{
    return !focus || entry.color == focus;
}

LossSeverity severityInReview(const MoveAnalysis &entry, std::optional<Stone> focus)
{
    if (!entry.color || !entry.point || !inFocus(entry, focus))
        return LossSeverity::none;
    return lossSeverity(entry.winrateLoss, entry.scoreLoss);
}

std::vector<BadMove> badMoves(const std::vector<MoveAnalysis> &analyses, std::optional<Stone> focus)
{
    std::vector<BadMove> out;
    for (std::size_t i = 0; i < analyses.size(); ++i) {
        const LossSeverity severity = severityInReview(analyses[i], focus);
        if (severity != LossSeverity::none)
            out.push_back({i, severity});
    }
    return out;
}

QString lossLabel(double winrateLoss, double scoreLoss)
{
    // With one decimal 9.96 would read 10.0; from 9.95 on it is shown as 10.
    const int scoreDecimals = scoreLoss < 9.95 ? 1 : 0;
    return QStringLiteral("-%1% · 亏 %2 目")
        .arg(QString::fromStdString(fixedText(100 * winrateLoss, 0)),
             QString::fromStdString(fixedText(scoreLoss, scoreDecimals)));
}

double deltaPct(const std::vector<MoveAnalysis> &analyses, int i)
{
    if (i - 1 < 0 || i >= int(analyses.size()))
        return 0;
    const MoveAnalysis &after = analyses[std::size_t(i)];
    const bool black = after.color == Stone::black;
    // Win rates are stored for Black, so White's is the complement: Black falling from 0.60 to
    // 0.55 on a White move gives +5.
    const auto moverRate = [black](const MoveAnalysis &x) { return black ? x.blackWinrate : 1 - x.blackWinrate; };
    return 100 * (moverRate(after) - moverRate(analyses[std::size_t(i - 1)]));
}

}  // namespace review_rules
