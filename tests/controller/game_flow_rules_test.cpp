// The game-flow dialogs' decisions and texts: judgement, result detail, who won, uploads, the
// review summary and the saved file's name.

#include "controller/game_flow_rules.h"

#include <gtest/gtest.h>

using namespace game_flow_rules;

namespace {

// Plain values go in and a decision or a finished text comes out, so no controller or engine is
// needed here. This helper builds the evaluation from Black's side: a win rate between 0 and 1,
// and a lead that is negative when White is ahead. The judgement, result and winner cases share
// it, while the upload, review and file name cases build their own input. The Chinese texts are
// compared literally, so rewording one in the rules means changing it here too.
BoardEval eval(double winrate, double lead)
{
    BoardEval e;
    e.blackWinrate = winrate;
    e.blackLead = lead;
    return e;
}

}  // namespace

TEST(Judgement, DecisiveAtTheThresholds)
{
    struct Row {
        double winrate;
        bool decisive;
    };
    // Both bounds are inclusive and mirror each other around 0.5: 0.85 and 0.15 decide the game,
    // while 0.84 and 0.16, one point inside, do not.
    for (const Row r : {Row{0.85, true}, Row{0.84, false}, Row{0.15, true}, Row{0.16, false}, Row{0.5, false},
                        Row{1.0, true}, Row{0.0, true}})
        EXPECT_EQ(judgementDecisive(r.winrate), r.decisive) << r.winrate;
}

TEST(Judgement, TextsNameTheLeaderTheMarginAndTheLeadersWinRate)
{
    EXPECT_EQ(judgementHeadline(eval(0.9, 12.34)), "黑棋 领先约 12.3 目");
    // The sign only picks the colour and the size is printed without it. 3.25 is exact in binary,
    // so this also pins that a half rounds away from zero, to 3.3 and not 3.2.
    EXPECT_EQ(judgementHeadline(eval(0.1, -3.25)), "白棋 领先约 3.3 目");
    EXPECT_EQ(judgementHeadline(eval(0.5, 0)), "黑棋 领先约 0.0 目");  // a lead of 0 is Black's
    EXPECT_EQ(judgementWinrateLine(eval(0.915, 9)), "黑棋胜率约 92%");

    // The rate shown belongs to the leader: Black's 0.30 turns into 1 - 0.30, White's 70%.
    const QString white = undecidedText(eval(0.30, -2.5));
    EXPECT_TRUE(white.startsWith("棋局还在进行中，目前 白棋 略优（领先约 2.5 目、胜率 70%），但差距还在能追回的范围内"));
    EXPECT_TRUE(white.contains("为时尚早。\n\n继续下完，或者等一方明显占优时再判。想随时了解形势，可以用「形势判断」。"));
    EXPECT_TRUE(undecidedText(eval(0.62, 1.04)).contains("目前 黑棋 略优（领先约 1.0 目、胜率 62%）"));
}

TEST(ResultDetail, ResignationEngineCountOrAreaCount)
{
    const ScoreResult score{184, 177, 7.5};
    // An evaluation is passed as well, yet the resignation text wins. With no resignation the
    // evaluation comes next, and the stone count shows only when both are absent.
    EXPECT_EQ(resultDetail(true, eval(0.9, 5), score), "认输结束");
    EXPECT_EQ(resultDetail(false, eval(0.965, 5), score), "AI 数子 · 黑棋胜率 97%");
    EXPECT_EQ(resultDetail(false, std::nullopt, score), "黑 184 子\u3000白 177 子\n贴目 7.5");
    EXPECT_EQ(resultDetail(false, std::nullopt, ScoreResult{40, 41, 6}), "黑 40 子\u3000白 41 子\n贴目 6.0");
    EXPECT_EQ(komiText(0), "0.0");
    EXPECT_EQ(komiText(-0.5), "-0.5");
}

TEST(HumanWon, ByResignationJudgementOrCount)
{
    // The margin is Black's count minus White's minus komi: 181 - 172.5 - 7.5 = 1. Black needs
    // more than 0 to win the count.
    const ScoreResult blackBy1{181, 172.5, 7.5};  // margin 1
    const ScoreResult tie{180, 172.5, 7.5};       // margin 0: White's
    struct Row {
        const char *name;
        bool vsAI;
        Stone human;
        std::optional<Stone> resigned;
        std::optional<BoardEval> judgement;
        ScoreResult score;
        std::optional<bool> won;
    };
    // The sources rank resignation, then judgement, then count. In "AI resigned" the count alone
    // would give White the game, and in "judgement beats count" it would give it to Black, so
    // these two rows fail if the order changes. Free play has no human side to win or lose, hence
    // no value instead of false.
    const Row rows[] = {
        {"free play", false, Stone::black, std::nullopt, std::nullopt, blackBy1, std::nullopt},
        {"AI resigned", true, Stone::black, Stone::white, std::nullopt, tie, true},
        {"human resigned", true, Stone::white, Stone::white, std::nullopt, blackBy1, false},
        {"count, black human", true, Stone::black, std::nullopt, std::nullopt, blackBy1, true},
        {"count, white human", true, Stone::white, std::nullopt, std::nullopt, blackBy1, false},
        {"tie goes to white", true, Stone::white, std::nullopt, std::nullopt, tie, true},
        {"judgement beats count", true, Stone::black, std::nullopt, eval(0.1, -4), blackBy1, false},
        {"judgement lead 0 is Black's", true, Stone::black, std::nullopt, eval(0.5, 0), blackBy1, true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(humanWon(r.vsAI, r.human, r.resigned, r.judgement, r.score), r.won) << r.name;
}

TEST(Upload, FinishedAlwaysUnfinishedOnceFromTwelveMovesNeverARecord)
{
    struct Row {
        UploadCase c;
        bool upload;
    };
    // A finished game needs just one move, and neither other flag holds it back. An unfinished one
    // has to pass three tests together: at least 12 moves, not a record, not uploaded before.
    const Row rows[] = {
        {{.finished = true, .moves = 0}, false},
        {{.finished = true, .moves = 1}, true},
        {{.finished = true, .moves = 30, .isRecord = true, .alreadyUploaded = true}, true},
        {{.finished = false, .moves = 11}, false},
        {{.finished = false, .moves = 12}, true},
        {{.finished = false, .moves = 12, .alreadyUploaded = true}, false},
        {{.finished = false, .moves = 80, .isRecord = true}, false},
        {{.finished = false, .moves = 0}, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(shouldUpload(r.c), r.upload)
            << r.c.finished << ' ' << r.c.moves << ' ' << r.c.isRecord << ' ' << r.c.alreadyUploaded;
    EXPECT_EQ(unfinishedResult(37), "未下完（第 37 手）");
}

TEST(ReviewSummary, CountsOnlyTheFocusColoursMoves)
{
    auto move = [](int n, Stone c, double wr, double score) {
        MoveAnalysis a;
        a.moveNumber = n;
        a.color = c;
        a.winrateLoss = wr;
        a.scoreLoss = score;
        return a;
    };
    const std::vector<MoveAnalysis> analyses{
        move(0, Stone::black, 0.5, 9),     // the start position never counts
        move(1, Stone::black, 0.10, 4.0),  // blunder (and mistake), both bounds inclusive
        move(2, Stone::white, 0.30, 10),   // other colour
        move(3, Stone::black, 0.05, 2.0),  // mistake
        move(5, Stone::black, 0.20, 1.9),  // large win-rate loss but few points: neither
        move(7, Stone::black, 0.01, 0.1),
    };
    // Moves 1, 3, 5 and 7 remain for Black. A blunder is also counted as a mistake, so move 1 adds
    // to both totals and move 3 makes the second mistake. The average covers all four moves,
    // harmless ones included: 0.36 / 4 = 0.09.
    const auto s = reviewSummary(analyses, Stone::black);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->blunderCount, 1);
    EXPECT_EQ(s->mistakeCount, 2);
    EXPECT_DOUBLE_EQ(s->avgLoss, (0.10 + 0.05 + 0.20 + 0.01) / 4);
    // White's only entry is the start position, so nothing is left to average and the summary is
    // empty, not a row of zeros.
    EXPECT_FALSE(reviewSummary({move(0, Stone::white, 0.3, 5), move(1, Stone::black, 0.3, 5)}, Stone::white));
}

TEST(SaveFileName, DateAndMinuteWithoutColonsOrSpaces)
{
    const QDateTime at(QDate(2026, 3, 7), QTime(21, 5, 59));
    // The 59 seconds are dropped, not rounded up to 21-06, so two saves within the same minute get
    // the same name.
    EXPECT_EQ(saveFileName(at), "对局_2026-03-07-21-05.sgf");
    const QString name = saveFileName(QDateTime(QDate(999, 1, 2), QTime(3, 4)));
    EXPECT_FALSE(name.contains(':') || name.contains(' ')) << name.toStdString();
}
