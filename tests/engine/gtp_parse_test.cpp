/*
 * Feeds GTP and KataGo text, hand-written and recorded, to the parsers and compares the values
 * they return. The cases climb from single words through one info segment to whole analysis lines,
 * and end with the raw network reply, final scores and the backend banner. Recorded lines are
 * picked by fixed index from fixture files, so a changed fixture needs its indexes and expected
 * figures updated together. A vertex that cannot be read throws; the segment, line, raw network
 * and score parsers answer with an empty optional instead.
 */
#include "engine/gtp_parse.h"
#include "engine_sandbox.h"

#include <gtest/gtest.h>

namespace {

// The path is joined by literal concatenation, so QUORVEL_KATAGO_FIXTURES must expand to a string
// literal. The split keeps empty lines, which makes an index equal the zero-based line number in
// the file.
QStringList fixtureLines(const char *name)
{
    return EngineSandbox::readFile(QStringLiteral(QUORVEL_KATAGO_FIXTURES "/") + QLatin1String(name))
        .split(QLatin1Char('\n'));
}

// The real KataGo output of the recorded analysis process, as lines.
const QStringList &analysisOutput()
{
    // Read once, on first use; being static, it lets tests hold references to single lines.
    static const QStringList lines = fixtureLines("analysis-19x19.stdout");
    return lines;
}

// Joins with single spaces and none at the ends, so callers add the space before the next key
// themselves.
QString numbers(int count, const QString &value = QStringLiteral("0.5"))
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values.append(value);
    return values.join(QLatin1Char(' '));
}

TEST(GtpVertex, PointsAndVerticesMapBothWays)
{
    struct Case {
        Point point;
        int size;
        const char *vertex;
    };
    for (const Case &c : {Case{{3, 3}, 19, "D16"}, Case{{0, 18}, 19, "A1"}, Case{{8, 0}, 19, "J19"},
                          Case{{18, 18}, 19, "T1"}, Case{{4, 4}, 9, "E5"}, Case{{7, 0}, 9, "H9"}}) {
        EXPECT_EQ(toGtp(c.point, c.size), QLatin1String(c.vertex)) << c.vertex;
        EXPECT_EQ(fromGtp(QString::fromLatin1(c.vertex), c.size), c.point) << c.vertex;
    }
    EXPECT_EQ(fromGtp(u"q16", 19), (Point{15, 3}));
}

TEST(GtpVertex, TextsThatAreNoPointOfTheBoardFail)
{
    struct Case {
        const char *text;
        int size;
    };
    for (const Case &c : {Case{"I5", 19}, Case{"T19", 9}, Case{"A0", 9}, Case{"A10", 9}, Case{"", 19}, Case{"pass", 19},
                          Case{"Q1x", 19}, Case{"Z3", 19}, Case{"D", 19}}) {
        try {
            fromGtp(QString::fromLatin1(c.text), c.size);
            ADD_FAILURE() << c.text << " was read as a point";
        } catch (const GoEngineException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("无法解析 GTP 坐标：") + QLatin1String(c.text));
        }
    }
}

TEST(GtpWords, ColourWordsAndKomi)
{
    EXPECT_EQ(colorWord(Stone::black), u"black");
    EXPECT_EQ(colorWord(Stone::white), u"white");
    // An empty point raises no error but comes out as white, so callers must rule it out
    // themselves.
    EXPECT_EQ(colorWord(Stone::empty), u"white");
    struct Case {
        double komi;
        const char *text;
    };
    for (const Case &c :
         {Case{7.5, "7.5"}, Case{6, "6.0"}, Case{-3.5, "-3.5"}, Case{0, "0.0"}, Case{-0.5, "-0.5"}, Case{150, "150.0"}})
        EXPECT_EQ(formatKomi(c.komi), QLatin1String(c.text));
}

TEST(AnalysisSegments, SplitKeepsInfoAndStopsAtRootInfo)
{
    const QStringList segments =
        splitInfoSegments(u"info move D4 visits 3 winrate 0.5 info move Q16 visits 2 winrate 0.4  rootInfo visits 9 info x");
    // Everything from rootInfo on is left out, so the "info x" behind it makes no third segment. A
    // segment keeps the space that ends it, and of the two spaces before rootInfo one remains.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0], u"info move D4 visits 3 winrate 0.5 ");
    EXPECT_EQ(segments[1], u"info move Q16 visits 2 winrate 0.4 ");
    EXPECT_TRUE(splitInfoSegments(u"   ").isEmpty());
}

TEST(AnalysisSegments, SuggestionsFromSegments)
{
    const QString own361 = numbers(361);
    struct Case {
        QString segment;
        bool readable;
        int pvLength;
        int ownershipCount;  // -1: none
    };
    // A segment needs a move on the board and a readable winrate; lacking either, it is dropped
    // whole. A bad word in the pv only cuts the sequence there: "Q16 D4 pass Q4" keeps two points
    // and "Q16 I4 Q4" one. Ownership is all or nothing: 360 values, or 100 followed by a word,
    // give none, yet the suggestion itself survives.
    const std::vector<Case> cases{
        {u"info move Q16 visits 10 winrate 0.6 scoreLead 2.5 order 1 pv Q16 D4 Q4"_qs, true, 3, -1},
        {u"info move pass visits 10 winrate 0.6 order 0 pv pass"_qs, false, 0, -1},
        {u"info move PASS visits 10 winrate 0.6 order 0"_qs, false, 0, -1},
        {u"info move Q16 visits 10 scoreLead 1 order 0"_qs, false, 0, -1},
        {u"info move Z16 visits 10 winrate 0.6 order 0"_qs, false, 0, -1},
        {u"info move Q16 winrate 0.6 pv Q16 D4 pass Q4"_qs, true, 2, -1},
        {u"info move Q16 winrate 0.6 pv Q16 I4 Q4"_qs, true, 1, -1},
        {u"info move Q16 winrate 0.6 movesOwnership "_qs + numbers(360), true, 0, -1},
        {u"info move Q16 winrate 0.6 movesOwnership "_qs + own361 + u" 0.25 0.5 order 2"_qs, true, 0, 361},
        {u"info move Q16 winrate 0.6 movesOwnership "_qs + numbers(100) + u" x order 2"_qs, true, 0, -1},
    };
    for (const Case &c : cases) {
        const auto suggestion = parseSuggestionSegment(c.segment, 19);
        ASSERT_EQ(suggestion.has_value(), c.readable) << qPrintable(c.segment.left(60));
        if (!suggestion)
            continue;
        EXPECT_EQ(int(suggestion->pv.size()), c.pvLength) << qPrintable(c.segment.left(60));
        EXPECT_EQ(suggestion->movesOwnership ? int(suggestion->movesOwnership->size()) : -1, c.ownershipCount);
    }

    const auto full =
        parseSuggestionSegment(u"info move Q16 visits 10 winrate 0.6 scoreLead 2.5 order 1 pv Q16 D4", 19);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->point, (Point{15, 3}));
    EXPECT_DOUBLE_EQ(full->winrate, 0.6);
    EXPECT_DOUBLE_EQ(full->scoreLead, 2.5);
    EXPECT_EQ(full->order, 1);
    EXPECT_EQ(full->visits, 10);
    EXPECT_EQ(full->pv, (std::vector<Point>{{15, 3}, {3, 15}}));

    // Missing or unreadable numbers fall back to 0; a key met again overrides the earlier value.
    const auto sparse = parseSuggestionSegment(u"info move D4 winrate 0.1 winrate 0.2 order x visits", 19);
    ASSERT_TRUE(sparse);
    EXPECT_DOUBLE_EQ(sparse->winrate, 0.2);
    EXPECT_EQ(sparse->order, 0);
    EXPECT_EQ(sparse->visits, 0);
    EXPECT_DOUBLE_EQ(sparse->scoreLead, 0);

    // The ownership after a move keeps exactly the first 361 values.
    const auto owned = parseSuggestionSegment(u"info move Q16 winrate 0.6 movesOwnership "_qs + numbers(361, u"0.25"_qs)
                                                  + u" 0.75 order 2"_qs,
                                              19);
    ASSERT_TRUE(owned && owned->movesOwnership);
    // The surplus value is 0.75 and the others 0.25, so the last element shows whether one too
    // many was kept.
    EXPECT_DOUBLE_EQ(owned->movesOwnership->back(), 0.25);
}

TEST(AnalysisLines, VisitsFromRootInfoElseTheSegmentsSum)
{
    const QString segments = u"info move D4 visits 7 winrate 0.5 order 0 info move Q16 visits 5 winrate 0.4 order 1"_qs;
    // No rootInfo means no root figure; the sum is 7 + 5 = 12, which the line parser falls back on
    // below.
    EXPECT_EQ(rootVisits(segments), std::nullopt);
    EXPECT_EQ(sumAnalysisVisits(segments), 12);
    EXPECT_EQ(rootVisits(segments + u" rootInfo visits 1234 winrate 0.5"_qs), 1234);
    // The root's visits count only ahead of its ownership values; the 3 behind them is not found.
    EXPECT_EQ(rootVisits(segments + u" rootInfo winrate 0.5 ownership 0.1 visits 3"_qs), std::nullopt);
    // An unreadable figure gives no value rather than 0, so it cannot pass for a real count.
    EXPECT_EQ(rootVisits(segments + u" rootInfo visits many"_qs), std::nullopt);
    const auto eval = parseAnalysisLine(segments + u" rootInfo visits 1234 winrate 0.5"_qs, 19);
    ASSERT_TRUE(eval);
    EXPECT_EQ(eval->visits, 1234);
    EXPECT_EQ(parseAnalysisLine(segments, 19)->visits, 12);
}

// 9 x 9 after Black's E5, in KataGo's form: one move of each symmetric set is searched, the
// others are listed with its figures and "isSymmetryOf". 165 visits went to the candidates.
QString symmetricOpening()
{
    QStringList segments;
    const auto segment = [&](const char *move, int visits, double winrate, int order, const char *copyOf) {
        // One arg(visits) call fills all three %2 markers. Each arg call replaces the lowest
        // numbered marker left, so the calls must stay in the order move, visits, winrate, order.
        QString text = QStringLiteral("info move %1 visits %2 edgeVisits %2 utility -0.41 winrate %3 scoreMean "
                                      "-6.1 scoreStdev 9.8 scoreLead -6.1 scoreSelfplay -6.4 prior 0.21 lcb "
                                      "0.18 utilityLcb -0.6 weight %2 order %4")
                           .arg(QLatin1String(move))
                           .arg(visits)
                           .arg(winrate)
                           .arg(order);
        if (copyOf)
            text += QStringLiteral(" isSymmetryOf ") + QLatin1String(copyOf);
        segments.append(text + QStringLiteral(" pv ") + QLatin1String(move) + QStringLiteral(" E7"));
    };
    // The order runs on through the copies: once they are dropped, F4, E6 and C3 are left with 0,
    // 4 and 8, which parseSuggestions has to renumber to 0, 1 and 2.
    segment("F4", 98, 0.2231, 0, nullptr);
    segment("D4", 98, 0.2231, 1, "F4");
    segment("F6", 98, 0.2231, 2, "F4");
    segment("D6", 98, 0.2231, 3, "F4");
    segment("E6", 40, 0.2107, 4, nullptr);
    segment("D5", 40, 0.2107, 5, "E6");
    segment("F5", 40, 0.2107, 6, "E6");
    segment("E4", 40, 0.2107, 7, "E6");
    segment("C3", 27, 0.1984, 8, nullptr);
    segment("G3", 27, 0.1984, 9, "C3");
    return segments.join(QLatin1Char(' '));
}

TEST(AnalysisLines, SymmetricCopiesCountNoVisitsOfTheirOwn)
{
    const QString line = symmetricOpening();
    const QString rooted = line + QStringLiteral(" rootInfo visits 166 utility -0.41 winrate 0.2215 scoreLead -6.0");
    // Adding the copies too would give 4 x 98 + 4 x 40 + 2 x 27 = 606, far above the root's 166.
    EXPECT_EQ(sumAnalysisVisits(line), 98 + 40 + 27);
    EXPECT_LE(sumAnalysisVisits(rooted), *rootVisits(rooted));
    EXPECT_EQ(parseAnalysisLine(line, 9)->visits, 165);
    EXPECT_EQ(analysisLineVisits(rooted), 166);

    // A copy is no candidate of its own.
    EXPECT_FALSE(parseSuggestionSegment(splitInfoSegments(line).at(1), 9));
    EXPECT_TRUE(parseSuggestionSegment(splitInfoSegments(line).at(0), 9));
}

// The suggestions of a line are its distinct ideas, best first and ranked without gaps: the
// symmetric copies KataGo lists after each move it searched are left out, and so is a pass.
TEST(AnalysisLines, SuggestionsAreTheDistinctMovesRankedWithoutGaps)
{
    const QStringList symmetric = fixtureLines("symmetric-empty-19x19.stdout");
    // These checks guard the fixed indexes: if the fixture shifts, the test stops here instead of
    // comparing another line's figures.
    ASSERT_TRUE(symmetric.at(7).startsWith(u"info move R16 "));
    ASSERT_TRUE(symmetric.at(14).startsWith(u"info move R16 "));
    struct Case {
        const char *name;
        QString line;
        int size;
        std::vector<const char *> moves;  // in order, ranked 0, 1, 2 ...
        std::vector<int> visits;
    };
    // In the last case the pass held order 0 and the copy Q4 order 2, so D4 moves from 1 to 0 and
    // C3 from 3 to 1.
    const std::vector<Case> cases{
        // maxmoves 5 on the empty board: the 3-4 point and four of its turns, one idea.
        {"five lines of one idea", symmetric.at(7), 19, {"R16"}, {31}},
        {"forty lines of four ideas", symmetric.at(14), 19, {"R16", "Q16", "R17", "R14"}, {88, 41, 11, 5}},
        {"the 9 x 9 board after tengen", symmetricOpening(), 9, {"F4", "E6", "C3"}, {98, 40, 27}},
        {"a pass searched first",
         u"info move pass visits 9 winrate 0.5 order 0 pv pass info move D4 visits 5 winrate 0.4 order 1 pv D4 "
         "info move Q4 visits 5 winrate 0.4 isSymmetryOf D4 order 2 pv Q4 info move C3 visits 2 winrate 0.2 "
         "order 3 pv C3"_qs,
         19,
         {"D4", "C3"},
         {5, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MoveSuggestion> suggestions = parseSuggestions(c.line, c.size);
        ASSERT_EQ(suggestions.size(), c.moves.size());
        for (std::size_t i = 0; i < suggestions.size(); ++i) {
            EXPECT_EQ(suggestions[i].point, fromGtp(QString::fromLatin1(c.moves[i]), c.size)) << c.moves[i];
            EXPECT_EQ(suggestions[i].order, int(i));
            EXPECT_EQ(suggestions[i].visits, c.visits[i]);
            // A suggestion's pv starts with its own move; the fatal check keeps front() from being
            // called on an empty list.
            ASSERT_FALSE(suggestions[i].pv.empty());
            EXPECT_EQ(suggestions[i].pv.front(), suggestions[i].point);
        }
    }

    // The evaluation is the move searched first, and the visits are those of the root.
    const auto eval = parseAnalysisLine(symmetric.at(14), 19);
    ASSERT_TRUE(eval);
    EXPECT_DOUBLE_EQ(eval->blackWinrate, 0.4712);
    // The root counts 146, one more than the ideas' sum of 145, so the two sources can be told
    // apart.
    EXPECT_EQ(eval->visits, 88 + 41 + 11 + 5 + 1);
    EXPECT_EQ(sumAnalysisVisits(symmetric.at(14)), 88 + 41 + 11 + 5);
}

TEST(AnalysisLines, TheCandidateOfOrderZeroGivesTheEvaluation)
{
    // The order decides, not the position: Q16 stands second but has order 0, so its figures win
    // over D4's.
    const auto eval =
        parseAnalysisLine(u"info move D4 visits 7 winrate 0.3 scoreLead -1 order 1 info move Q16 visits 5 winrate 0.7 scoreLead 4 order 0"_qs,
                          19);
    ASSERT_TRUE(eval);
    EXPECT_DOUBLE_EQ(eval->blackWinrate, 0.7);
    EXPECT_DOUBLE_EQ(eval->blackLead, 4);
    EXPECT_FALSE(eval->ownership);

    // Without an order 0 the first readable candidate decides.
    const auto fallback =
        parseAnalysisLine(u"info move pass winrate 0.9 order 0 info move D4 winrate 0.3 order 2 info move Q16 winrate 0.7 order 1"_qs,
                          19);
    ASSERT_TRUE(fallback);
    // The pass holds order 0 but is not readable. D4 then decides because it stands first,
    // although Q16 has the lower order: the fallback goes by position, not by the smallest order
    // left.
    EXPECT_DOUBLE_EQ(fallback->blackWinrate, 0.3);
    EXPECT_FALSE(parseAnalysisLine(u"info move pass winrate 0.9 order 0"_qs, 19));
    EXPECT_FALSE(parseAnalysisLine(u""_qs, 19));
}

TEST(AnalysisLines, RealOutputWithOwnership)
{
    // The first search: five candidates and the root ownership, no rootInfo.
    const QString &first = analysisOutput().at(13);
    ASSERT_TRUE(first.startsWith(u"info move D17"));
    const auto eval = parseAnalysisLine(first, 19);
    ASSERT_TRUE(eval);
    EXPECT_DOUBLE_EQ(eval->blackWinrate, 0.743954);
    EXPECT_DOUBLE_EQ(eval->blackLead, 13.5908);
    EXPECT_EQ(eval->visits, 22 + 17 + 15 + 12 + 1);
    ASSERT_TRUE(eval->ownership);
    EXPECT_EQ(eval->ownership->size(), 361u);
    EXPECT_DOUBLE_EQ(eval->ownership->front(), 0.41011);
    EXPECT_EQ(eval->boardSize, 19);

    // The deep search: rootInfo, and the ownership after each of four candidates.
    const QString &deep = analysisOutput().at(23);
    const auto deepEval = parseAnalysisLine(deep, 19);
    ASSERT_TRUE(deepEval && deepEval->ownership);
    EXPECT_EQ(deepEval->visits, 107);
    EXPECT_DOUBLE_EQ(deepEval->blackWinrate, 0.48525);
    // The line carries two kinds of ownership list, so the root's must not be taken from a
    // candidate's movesOwnership.
    EXPECT_DOUBLE_EQ(deepEval->ownership->front(), -0.26089);
    const std::vector<MoveSuggestion> suggestions = parseSuggestions(deep, 19);
    ASSERT_EQ(suggestions.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(suggestions[std::size_t(i)].order, i);
        ASSERT_TRUE(suggestions[std::size_t(i)].movesOwnership);
        EXPECT_EQ(suggestions[std::size_t(i)].movesOwnership->size(), 361u);
    }
    EXPECT_EQ(suggestions[0].point, fromGtp(u"C16", 19));
    EXPECT_EQ(suggestions[0].pv.size(), 6u);
}

TEST(EngineReplies, NetworkEvaluationFromRawOutput)
{
    // "= symmetry 0" up to the end of the ownership rows, as the channel hands it over.
    const QStringList lines = analysisOutput().mid(32, 51);
    const QString reply = lines.join(QLatin1Char('\n')).mid(2);
    const auto eval = parseRawNnEval(reply, 19);
    ASSERT_TRUE(eval);
    // The reply speaks for White and the evaluation for Black: the winrate is 1 - whiteWin, here
    // 0.496472, and the lead is whiteLead with its sign turned.
    EXPECT_DOUBLE_EQ(eval->blackWinrate, 1 - 0.503528);
    EXPECT_DOUBLE_EQ(eval->blackLead, -0.204);
    // No search stands behind a network evaluation, hence 0 visits; the reply's ownership rows are
    // not carried over either.
    EXPECT_EQ(eval->visits, 0);
    EXPECT_FALSE(eval->ownership);

    // Both figures are required: a missing whiteLead or a garbled whiteWin gives no evaluation at
    // all.
    EXPECT_FALSE(parseRawNnEval(u"symmetry 0\nwhiteWin 0.5", 19));
    EXPECT_FALSE(parseRawNnEval(u"whiteWin x\nwhiteLead 1", 19));
    // Blanks and tabs around a figure are ignored, and a repeated key replaces the earlier value:
    // the last whiteWin is 0.25, so Black gets 0.75, where the first would have given 0.5.
    const auto later = parseRawNnEval(u"whiteWin 0.5\n  whiteLead\t 3 \nwhiteWin 0.25", 9);
    ASSERT_TRUE(later);
    EXPECT_DOUBLE_EQ(later->blackWinrate, 0.75);
    EXPECT_DOUBLE_EQ(later->blackLead, -3);
    EXPECT_EQ(later->boardSize, 9);
}

TEST(EngineReplies, FinalScores)
{
    struct Case {
        const char *reply;
        std::optional<double> lead;
    };
    // The lead is Black's, so "W+7.5" is -7.5, and "0" is an even game. A win without a margin,
    // such as "B+R" by resignation, gives an empty result rather than 0, which would read as a
    // draw.
    for (const Case &c :
         {Case{"W+7.5", -7.5}, Case{"B+0.5", 0.5}, Case{"0", 0.0}, Case{" W+1.5 ", -1.5}, Case{"B+R", std::nullopt},
          Case{"W+", std::nullopt}, Case{"draw", std::nullopt}, Case{"B+1.2.3", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(parseFinalScore(QString::fromLatin1(c.reply)), c.lead) << c.reply;
}

TEST(EngineReplies, BackendBanner)
{
    const QString metal = u"Metal backend 0: Apple M2 Pro, Model version 14"_qs;
    const QString openCl = u"Using OpenCL Device 1: NVIDIA GeForce RTX 3060 (score 11000200) (OpenCL 3.0)"_qs;
    EXPECT_EQ(parseBackendBanner({u"KataGo v1.17.2"_qs, metal}), (BackendInfo{u"Metal"_qs, u"Apple M2 Pro"_qs}));
    // The device name is cut out of its line: the index before it and the score and version in
    // parentheses behind it are dropped.
    EXPECT_EQ(parseBackendBanner({openCl}), (BackendInfo{u"OpenCL"_qs, u"NVIDIA GeForce RTX 3060"_qs}));
    // The first matching line of the list decides, with no preference among backends, which is why
    // both orders are tried.
    EXPECT_EQ(parseBackendBanner({openCl, metal})->backend, u"OpenCL");
    EXPECT_EQ(parseBackendBanner({metal, openCl})->backend, u"Metal");
    // The recorded CPU build names no backend.
    EXPECT_EQ(parseBackendBanner(fixtureLines("play-19x19.stderr")), std::nullopt);
}

}  // namespace
