// The controller's pure helpers: result sentences, record results, stone labels, the label-mode
// file's text, the number format and the record replay.

#include "controller/game_texts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace game_texts;

namespace {

// A game's end as the result texts read it, and the text expected of it.
struct ResultCase {
    std::optional<Stone> resigned;
    std::optional<double> lead;
    ScoreResult area;
    QString expected;
};

}  // namespace

TEST(GameTexts, ResultSentences)
{
    const ResultCase cases[] = {
        {Stone::white, std::nullopt, {}, QStringLiteral("白棋 认输，黑棋 胜")},
        {Stone::black, 5.0, {}, QStringLiteral("黑棋 认输，白棋 胜")},  // a resignation beats a judgement
        {std::nullopt, std::nullopt, {180, 174, 6}, QStringLiteral("白棋胜 0.0 目")},  // a tie goes to White
        {std::nullopt, std::nullopt, {185, 176, 7.5}, QStringLiteral("黑棋胜 1.5 目")},
        {std::nullopt, std::nullopt, {170, 191, 7.5}, QStringLiteral("白棋胜 28.5 目")},
        {std::nullopt, 0.0, {100, 200, 7.5}, QStringLiteral("黑棋胜 0.0 目（AI 判定）")},  // lead 0 goes to Black
        {std::nullopt, -3.5, {}, QStringLiteral("白棋胜 3.5 目（AI 判定）")},
        {std::nullopt, 12.0, {}, QStringLiteral("黑棋胜 12.0 目（AI 判定）")},
        {std::nullopt, 2.25, {}, QStringLiteral("黑棋胜 2.3 目（AI 判定）")},  // halves away from zero
        {std::nullopt, -2.25, {}, QStringLiteral("白棋胜 2.3 目（AI 判定）")},
    };
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(resultSentence(c.resigned, c.lead, c.area), c.expected);
    }
}

TEST(GameTexts, SgfResults)
{
    const ResultCase cases[] = {
        {Stone::black, std::nullopt, {}, QStringLiteral("W+R")},
        {Stone::white, -5.0, {}, QStringLiteral("B+R")},  // a resignation beats a judgement
        {std::nullopt, std::nullopt, {185, 176, 7.5}, QStringLiteral("B+1.5")},
        {std::nullopt, std::nullopt, {170, 191, 7.5}, QStringLiteral("W+28.5")},
        // An exact 0 goes where the screen's sentence gives it: a level count to White, a judged
        // lead of 0 (or one that rounds to 0) to the side the sentence names.
        {std::nullopt, std::nullopt, {180, 174, 6}, QStringLiteral("W+0")},
        {std::nullopt, std::nullopt, {175, 180, 7}, QStringLiteral("W+12")},
        {std::nullopt, 3.5, {100, 200, 7.5}, QStringLiteral("B+3.5")},  // a judgement beats the count
        {std::nullopt, -2.25, {}, QStringLiteral("W+2.3")},
        {std::nullopt, 0.0, {100, 200, 7.5}, QStringLiteral("B+0")},
        {std::nullopt, 0.04, {}, QStringLiteral("B+0")},
        {std::nullopt, -0.04, {}, QStringLiteral("W+0")},
    };
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const QString re = sgfResult(c.resigned, c.lead, c.area);
        EXPECT_EQ(re, c.expected);
        // What is written reads back naming the winner of the sentence the screen shows for it.
        const QString sentence = resultSentence(c.resigned, c.lead, c.area);
        const QString winner = sentence.contains(QStringLiteral("认输")) ? sentence.right(4).left(2) : sentence.left(2);
        EXPECT_TRUE(prettyResult(re)->startsWith(winner)) << re.toStdString() << " " << sentence.toStdString();
    }
}

TEST(GameTexts, PrettyRecordResults)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("B+R"), QStringLiteral("黑棋中盘胜")},
        {QStringLiteral("w+resign"), QStringLiteral("白棋中盘胜")},
        {QStringLiteral("B+3.5"), QStringLiteral("黑棋胜 3.5 目")},
        {QStringLiteral("W+12"), QStringLiteral("白棋胜 12.0 目")},
        {QStringLiteral("W+ 0.5 "), QStringLiteral("白棋胜 0.5 目")},
        {QStringLiteral("B+T"), QStringLiteral("B+T")},
        {QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("Draw"), QStringLiteral("Draw")},
        {QStringLiteral("B+inf"), QStringLiteral("B+inf")},
        {QStringLiteral("W+1e300"), QStringLiteral("W+1e300")},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(in.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(prettyResult(in), out);
    }
}

TEST(GameTexts, StoneLabelModeFileText)
{
    const std::pair<QString, StoneLabelMode> cases[] = {
        {"coordinate", StoneLabelMode::coordinate},
        {" coordinate\n", StoneLabelMode::coordinate},
        {"moveNumber", StoneLabelMode::moveNumber},
        {"Coordinate", StoneLabelMode::none},
        {"", StoneLabelMode::none},
        {"none", StoneLabelMode::none},
    };
    for (const auto &[text, mode] : cases)
        EXPECT_EQ(stoneLabelModeFromText(text), mode) << text.toStdString();
    for (auto mode : {StoneLabelMode::none, StoneLabelMode::moveNumber, StoneLabelMode::coordinate})
        EXPECT_EQ(stoneLabelModeFromText(nameOf(mode)), mode);
}

TEST(GameTexts, CoordinateLabelsRowByRowSkippingExcluded)
{
    GoBoard board(19);
    board.setStone(0, 0, Stone::black);
    board.setStone(8, 3, Stone::white);
    board.setStone(2, 18, Stone::black);
    board.setStone(5, 5, Stone::black);
    const auto labels = coordinateLabels(board, {Point{5, 5}});
    const std::vector<LabelMark> expected = {{{0, 0}, "A19"}, {{8, 3}, "J16"}, {{2, 18}, "C1"}};
    EXPECT_EQ(labels, expected);
}

TEST(GameTexts, MoveNumberLabels)
{
    GoGame g(9, 7.5);
    ASSERT_TRUE(g.playMove(1, 0).ok);  // 1 B
    ASSERT_TRUE(g.playMove(0, 0).ok);  // 2 W in the corner
    ASSERT_TRUE(g.playMove(0, 1).ok);  // 3 B captures it
    ASSERT_EQ(g.board().stoneAt(0, 0), Stone::empty);
    // The captured stone's point, now empty, gets no number.
    const std::vector<LabelMark> afterCapture = {{{1, 0}, "1"}, {{0, 1}, "3"}};
    EXPECT_EQ(moveNumberLabels(g.board(), g.moves(), 3, {}), afterCapture);

    ASSERT_TRUE(g.playMove(5, 5).ok);  // 4 W
    ASSERT_TRUE(g.playMove(0, 0).ok);  // 5 B on the corner again
    g.pass();                          // 6 W passes: a pass takes a number too
    ASSERT_TRUE(g.playMove(3, 3).ok);  // 7 B
    // A point played twice shows the later number in the place of its first record.
    const std::vector<LabelMark> all = {{{1, 0}, "1"}, {{0, 0}, "5"}, {{0, 1}, "3"}, {{5, 5}, "4"}, {{3, 3}, "7"}};
    EXPECT_EQ(moveNumberLabels(g.board(), g.moves(), g.moves().size(), {}), all);
    // A prefix of the moves, with one point excluded.
    const std::vector<LabelMark> prefix = {{{1, 0}, "1"}, {{0, 0}, "2"}};
    EXPECT_EQ(moveNumberLabels(g.board(), g.moves(), 3, {Point{0, 1}}), prefix);
}

TEST(GameTexts, UnplayableRecords)
{
    const std::pair<const char *, bool> cases[] = {
        {"(;SZ[19])", true}, {"(;SZ[19:19])", true}, {"(;SZ[2])", true},  {"(;SZ[9:13])", false},
        {"(;SZ[1])", false}, {"(;SZ[20])", false},   {"(;SZ[0])", false}, {"(;SZ[-3])", false},
    };
    for (const auto &[text, playable] : cases)
        EXPECT_EQ(!unplayableRecordReason(parseSgf(text)).has_value(), playable) << text;

    // A million passes fit in a few megabytes of SGF; such a record is no game.
    auto passes = [](size_t count) {
        std::string sgf = "(;SZ[9]";
        for (size_t i = 0; i < count; ++i)
            sgf += i % 2 ? ";W[]" : ";B[]";
        return parseSgf(sgf + ")");
    };
    EXPECT_FALSE(unplayableRecordReason(passes(kMaxRecordMoves)).has_value());
    EXPECT_EQ(unplayableRecordReason(passes(kMaxRecordMoves + 1)),
              QString("棋谱太长（3001 手，最多 3000 手），无法打开"));
    EXPECT_TRUE(unplayableRecordReason(passes(1000000)).has_value());
}

TEST(GameTexts, ReplayKeepsRecordedColoursAndSkipsWhatTheBoardRefuses)
{
    // Handicap stones given as Black moves, then White: colours as written.
    const GoGame g = replayRecord(parseSgf("(;SZ[9];B[cc];B[gg];W[ee];B[ee];W[dd])"), 9, 0.5);
    ASSERT_EQ(g.moves().size(), 4u);  // B[ee] is refused (occupied)
    EXPECT_EQ(g.moves()[0].color, Stone::black);
    EXPECT_EQ(g.moves()[1].color, Stone::black);
    EXPECT_EQ(g.moves()[2].color, Stone::white);
    EXPECT_EQ(g.moves()[3].color, Stone::white);
    EXPECT_EQ(g.toPlay(), Stone::black);

    // Set-up stones with White to move first; an off-board stone is skipped.
    SgfGame record = parseSgf("(;SZ[9]AB[cc][gg];W[ee])");
    record.setup.push_back({Stone::black, Point{12, 3}});
    const GoGame h = replayRecord(record, 9, 0.5);
    EXPECT_EQ(h.setup().size(), 2u);
    ASSERT_EQ(h.moves().size(), 1u);
    EXPECT_EQ(h.moves()[0].color, Stone::white);
}

TEST(GameTexts, TheMovesARecordLosesAreCountedAndNamedWhenItOpens)
{
    struct Case {
        const char *sgf;
        int count, first;
        QString said;
    };
    const Case cases[] = {
        {"(;SZ[9];B[cc];W[gg])", 0, 0, "已载入棋谱"},
        {"(;SZ[9];B[cc];B[gg];W[ee];B[ee];W[dd])", 1, 4, "已载入棋谱，其中 1 手不合规则，没有载入（从第 4 手起）"},
        {"(;SZ[9];B[aa];W[bb];B[aa];W[bb];B[];W[bb])", 3, 3, "已载入棋谱，其中 3 手不合规则，没有载入（从第 3 手起）"},
        {"(;SZ[25];B[aa];W[aa])", 0, 0, "已载入棋谱"},  // unplayable: refused before, never replayed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sgf);
        const RefusedMoves refused = refusedRecordMoves(parseSgf(c.sgf));
        EXPECT_EQ(refused.count, c.count);
        EXPECT_EQ(refused.first, c.first);
        EXPECT_EQ(recordLoadedText(refused), c.said);
    }
}
