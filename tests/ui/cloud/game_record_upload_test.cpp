// The cloud record of the current game: when it is uploaded, what it carries, who won, and the
// review summary of the focus colour; all against the controller over the in-process test engine.

#include "controller/controller_fixture.h"
#include "controller/game_controller.h"
#include "controller/game_texts.h"
#include "ui/cloud/game_record_upload.h"

#include <gtest/gtest.h>

using RecordUpload = ControllerTest;

TEST_F(RecordUpload, UnfinishedGamesGoUpOnceFromTwelveMovesAndNeverAsLoadedRecords)
{
    run(c->warmUpEngine());
    run(c->setMode(GameMode::freePlay));
    EXPECT_FALSE(record_upload::shouldUpload(*c, true, false));  // no moves: never
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(play(i, 3));
    EXPECT_TRUE(record_upload::shouldUpload(*c, true, true));
    EXPECT_FALSE(record_upload::shouldUpload(*c, false, false));
    ASSERT_TRUE(play(11, 3));
    EXPECT_TRUE(record_upload::shouldUpload(*c, false, false));
    EXPECT_FALSE(record_upload::shouldUpload(*c, false, true));
    // Free play names no colour of the user and no winner.
    EXPECT_FALSE(record_upload::gameRecord(*c, true, std::nullopt).humanColor);
    EXPECT_FALSE(record_upload::humanWon(*c));

    run(c->importSgf(QStringLiteral("(;SZ[19];B[aa];W[ba];B[ca];W[da];B[ea];W[fa];B[ga];W[ha];B[ia];W[ja];B[ka];W[la])")));
    EXPECT_FALSE(record_upload::shouldUpload(*c, false, false));

    run(c->setMode(GameMode::vsAI));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(play(i, 15));  // each answered by the AI
    const GameRecordUpload unfinished = record_upload::gameRecord(*c, false, 42);
    EXPECT_EQ(unfinished.result, "未下完（第 12 手）");
    EXPECT_EQ(unfinished.id, 42);
    EXPECT_EQ(unfinished.moveCount, 12);
    EXPECT_FALSE(unfinished.humanWon);
    EXPECT_EQ(unfinished.humanColor, "black");
    EXPECT_EQ(unfinished.aiRankLabel, c->rank().label);
}

TEST_F(RecordUpload, AResignationDecidesWhoWon)
{
    struct Case {
        const char *name;
        std::function<void()> resign;
        bool humanWon;
    };
    const Case cases[] = {
        {"the human resigns", [this] { c->resign(); }, false},
        {"the AI resigns",
         [this] {
             hub.genMoveScript.push_back({EngineMove{std::nullopt, true}});
             ASSERT_TRUE(play(15, 3));
         },
         true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        run(c->warmUpEngine());
        run(c->setHumanColor(Stone::white));  // the AI opens as Black
        k.resign();
        ASSERT_TRUE(c->resignedColor());
        EXPECT_EQ(record_upload::humanWon(*c), k.humanWon);
    }
}

TEST_F(RecordUpload, ReviewSummaryCountsOnlyTheFocusColour)
{
    // The engine's view move by move: Black's move 1 a blunder (12%, 5 points), White's move 2 a
    // blunder, Black's move 3 a mistake (6%, 2 points), Black's move 5 a loss too small in points.
    const std::vector<std::pair<double, double>> byMoves = {{0.5, 10},  {0.38, 5},  {0.68, 14},
                                                            {0.62, 12}, {0.62, 12}, {0.56, 10.1}};
    hub.evaluationOf = [byMoves](const GoGame &position) -> std::optional<BoardEval> {
        const std::size_t k = position.moves().size();
        if (k >= byMoves.size())
            return std::nullopt;
        return BoardEval{byMoves[k].first, byMoves[k].second, std::nullopt, position.size(), 0};
    };
    run(c->warmUpEngine());
    run(c->importSgf(QStringLiteral("(;SZ[19];B[dd];W[pp];B[dp];W[pd];B[qq])"), Stone::black, true));
    run(c->analyzeGame());
    ASSERT_EQ(c->analyses().size(), 6u);
    EXPECT_FALSE(record_upload::reviewSummary(*c, std::nullopt));  // no record id: nothing
    const auto summary = record_upload::reviewSummary(*c, 9);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->blunderCount, 1);
    EXPECT_EQ(summary->mistakeCount, 2);  // blunders included
    EXPECT_NEAR(*summary->avgLoss, (0.12 + 0.06 + 0.06) / 3, 1e-12);
    EXPECT_EQ(summary->humanColor, "black");
    EXPECT_FALSE(summary->sgf);

    run(c->importSgf(QStringLiteral("(;SZ[19];B[dd])"), Stone::white, true));
    run(c->analyzeGame());
    EXPECT_FALSE(record_upload::reviewSummary(*c, 9));  // no move of the focus colour
}

namespace {

// The winner a text names: "黑棋…" Black, "白棋…" White.
std::optional<Stone> named(const QString &text)
{
    if (text.startsWith(QStringLiteral("黑棋")))
        return Stone::black;
    if (text.startsWith(QStringLiteral("白棋")))
        return Stone::white;
    return std::nullopt;
}

}  // namespace

using OneVerdict = ControllerTest;

// A result of exactly 0 names one winner: the sentence on the screen (its words as they stand),
// the saved record's RE and the cloud record's win or loss agree.
TEST_F(OneVerdict, AnExactZeroHasTheSameWinnerOnTheScreenInTheRecordAndInTheCloud)
{
    struct Case {
        const char *name;
        Stone human;
        std::function<void()> end;
        QString sentence;
    };
    const auto judgedLevel = [this] {
        hub.evaluation = BoardEval{0.5, 0.0, std::nullopt, 19, 600};
        ASSERT_TRUE(play(3, 3));
        run(c->requestJudge());
        c->acceptJudge();
    };
    const auto countedLevel = [this] {
        // An empty 9x9 board without komi, ended by two passes: the area count is level.
        run(c->importSgf(QStringLiteral("(;SZ[9]KM[0])")));
        hub.genMoveScript.push_back({EngineMove{std::nullopt, false}});
        run(c->pass());
    };
    const Case cases[] = {
        {"a judgement of exactly 0, the human Black", Stone::black, judgedLevel,
         QStringLiteral("黑棋胜 0.0 目（AI 判定）")},
        {"a judgement of exactly 0, the human White", Stone::white, judgedLevel,
         QStringLiteral("黑棋胜 0.0 目（AI 判定）")},
        {"a level area count", Stone::black, countedLevel, QStringLiteral("白棋胜 0.0 目")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        makeController();
        run(c->warmUpEngine());
        run(c->setHumanColor(k.human));
        k.end();
        ASSERT_TRUE(c->isOver());
        EXPECT_EQ(c->resultText(), k.sentence);
        const std::optional<Stone> screen = named(c->resultText());
        const std::optional<std::string> re = parseSgf(c->exportSgf().toStdString()).result;
        ASSERT_TRUE(re);
        EXPECT_EQ(named(game_texts::prettyResult(QString::fromStdString(*re)).value_or(QString())), screen) << *re;
        const GameRecordUpload record = record_upload::gameRecord(*c, true, std::nullopt);
        EXPECT_EQ(record.result, c->resultText());
        EXPECT_EQ(record.humanWon, screen == k.human);
    }
}
