// The review's judgement of moves: severity at its bounds (and every other use of its thresholds
// alike), which moves count for the focus side, the list of bad moves, the loss labels and the
// mover's win-rate change.
#include "coach/review_rules.h"

#include "coach/fact_sheets.h"
#include "controller/game_flow_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using review_rules::LossSeverity;

MoveAnalysis entry(int number, std::optional<Stone> color, std::optional<Point> point, double winrate,
                   double winrateLoss = 0, double scoreLoss = 0)
{
    return MoveAnalysis{.moveNumber = number,
                        .color = color,
                        .point = point,
                        .blackWinrate = winrate,
                        .blackLead = 0,
                        .winrateLoss = winrateLoss,
                        .scoreLoss = scoreLoss};
}

}  // namespace

// The thresholds are written once; every place that grades a loss answers alike at their bounds:
// the review (its list and chart), the coach's fact sheet and its biggest mistake, and the summary
// an uploaded record carries, which the history rows show.
TEST(ReviewRules, SeverityAtTheBoundsIsTheSameInEveryUse)
{
    struct Row {
        double winrateLoss, scoreLoss;
        LossSeverity expected;
    } rows[] = {
        {0.05, 2.0, LossSeverity::mistake},  // both bounds inclusive
        {0.0499, 2.0, LossSeverity::none},    {0.05, 1.99, LossSeverity::none},     {0.0499, 1.99, LossSeverity::none},
        {0.30, 1.0, LossSeverity::none},   // a big win-rate swing alone is not enough
        {0.01, 30.0, LossSeverity::none},  // nor a big score loss alone
        {0.10, 4.0, LossSeverity::blunder},   {0.0999, 4.0, LossSeverity::mistake}, {0.10, 3.99, LossSeverity::mistake},
        {0.0999, 9.0, LossSeverity::mistake}, {0.20, 3.99, LossSeverity::mistake},  {0.10, 1.99, LossSeverity::none},
        {0.0499, 4.0, LossSeverity::none},    {1.0, 40.0, LossSeverity::blunder},   {0.0, 0.0, LossSeverity::none},
    };
    const std::map<LossSeverity, QString> grades{{LossSeverity::none, "小亏"},
                                                 {LossSeverity::mistake, "失误"},
                                                 {LossSeverity::blunder, "恶手"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.winrateLoss << " / " << r.scoreLoss);
        EXPECT_EQ(review_rules::lossSeverity(r.winrateLoss, r.scoreLoss), r.expected);
        const MoveAnalysis move = entry(1, Stone::black, Point{3, 3}, 0.4, r.winrateLoss, r.scoreLoss);
        EXPECT_EQ(review_rules::severityInReview(move, Stone::black), r.expected);
        EXPECT_EQ(FactSheets::lossGrade(r.winrateLoss, r.scoreLoss), grades.at(r.expected));
        const std::vector<MoveAnalysis> game{entry(0, std::nullopt, std::nullopt, 0.5), move};
        const std::optional<std::size_t> worst = FactSheets::worstMoveIndex(game, Stone::black);
        EXPECT_EQ(worst, r.expected == LossSeverity::none ? std::nullopt : std::optional<std::size_t>(1));
        EXPECT_EQ(game_flow_rules::isBlunder(move), r.expected == LossSeverity::blunder);
        EXPECT_EQ(game_flow_rules::isMistake(move), r.expected != LossSeverity::none);
        const std::optional<game_flow_rules::ReviewSummary> summary =
            game_flow_rules::reviewSummary(game, Stone::black);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->blunderCount, r.expected == LossSeverity::blunder ? 1 : 0);
        EXPECT_EQ(summary->mistakeCount, r.expected != LossSeverity::none ? 1 : 0);  // blunders included
    }
}

TEST(ReviewRules, BadMovesOfTheFocusSideInMoveOrder)
{
    const std::vector<MoveAnalysis> analyses{
        entry(0, std::nullopt, std::nullopt, 0.5, 0.4, 9),       // the start never counts
        entry(1, Stone::black, Point{3, 3}, 0.40, 0.10, 4.0),    // blunder
        entry(2, Stone::white, Point{15, 15}, 0.60, 0.20, 6.0),  // white's blunder
        entry(3, Stone::black, std::nullopt, 0.50, 0.12, 5.0),   // a pass never counts
        entry(4, Stone::black, Point{4, 4}, 0.44, 0.06, 2.5),    // mistake
        entry(5, Stone::white, Point{5, 5}, 0.45, 0.01, 0.3),
    };
    struct Row {
        std::optional<Stone> focus;
        std::vector<std::pair<std::size_t, LossSeverity>> expected;
    } rows[] = {
        {std::nullopt, {{1, LossSeverity::blunder}, {2, LossSeverity::blunder}, {4, LossSeverity::mistake}}},
        {Stone::black, {{1, LossSeverity::blunder}, {4, LossSeverity::mistake}}},
        {Stone::white, {{2, LossSeverity::blunder}}},
    };
    for (const Row &r : rows) {
        std::vector<std::pair<std::size_t, LossSeverity>> got;
        for (const auto &bad : review_rules::badMoves(analyses, r.focus))
            got.emplace_back(bad.index, bad.severity);
        EXPECT_EQ(got, r.expected) << (r.focus ? int(*r.focus) : -1);
    }
    EXPECT_TRUE(review_rules::badMoves({}, Stone::black).empty());
}

TEST(ReviewRules, LossLabels)
{
    struct Row {
        double winrateLoss, scoreLoss;
        const char *expected;
    } rows[] = {
        {0.123, 5.26, "-12% · 亏 5.3 目"}, {0.31, 12.4, "-31% · 亏 12 目"},
        {0.10, 9.95, "-10% · 亏 10 目"},                                       // from 9.95 on no decimals
        {0.10, 9.94, "-10% · 亏 9.9 目"},  {0.125, 2.25, "-13% · 亏 2.3 目"},  // halves away from zero
        {0.05, 2.0, "-5% · 亏 2.0 目"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(review_rules::lossLabel(r.winrateLoss, r.scoreLoss), QString::fromUtf8(r.expected));
}

TEST(ReviewRules, MoverWinrateChange)
{
    const std::vector<MoveAnalysis> analyses{
        entry(0, std::nullopt, std::nullopt, 0.50), entry(1, Stone::black, Point{3, 3}, 0.55),  // black gains 5 points
        entry(2, Stone::white, Point{15, 15}, 0.70),  // white loses 15: black's rate rose
        entry(3, Stone::black, Point{4, 4}, 0.40),    // black loses 30
    };
    struct Row {
        int i;
        double expected;
    } rows[] = {{0, 0}, {1, 5}, {2, -15}, {3, -30}, {4, 0}, {-1, 0}};
    for (const Row &r : rows)
        EXPECT_NEAR(review_rules::deltaPct(analyses, r.i), r.expected, 1e-9) << r.i;
}
