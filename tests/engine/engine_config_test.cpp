/*
 * Compares configuration texts character for character with the expected result, so a change in
 * spacing, order or blank lines shows as a failure. Both the play and the analysis function take a
 * source text, a folder and a ready-made home line, while the bundled function derives its two
 * paths from the support folder. The sources are the built-in texts and small hand-made ones with
 * awkward spellings of a key, which pin down what counts as a setting to rewrite.
 */
#include "engine/engine_config.h"

#include <gtest/gtest.h>

namespace {

// A complete setting without its line break. The expected texts end with this line plus a newline,
// so the functions have to add the break themselves.
const QString home = QStringLiteral("homeDataDir = /cfg/katago_home");

TEST(EngineConfig, PlayConfigurationFromTheBuiltInText)
{
    // The folder /cfg turns into logDir = /cfg/gtp_logs. The empty line before homeDataDir belongs
    // to the result: the home line is appended after an extra line break.
    EXPECT_EQ(playConfigText(builtinPlayConfig(), QStringLiteral("/cfg"), home),
              QStringLiteral("logDir = /cfg/gtp_logs\n"
                             "logToStderr = false\n"
                             "logAllGTPCommunication = false\n"
                             "logSearchInfo = false\n"
                             "rules = chinese\n"
                             "allowResignation = true\n"
                             "resignThreshold = -0.99\n"
                             "resignConsecTurns = 20\n"
                             "maxVisits = 40\n"
                             "numSearchThreads = 4\n"
                             "humanSLProfile = rank_3d\n"
                             "humanSLChosenMoveProp = 1.0\n"
                             "humanSLChosenMoveIgnorePass = true\n"
                             "humanSLChosenMovePiklLambda = 100000000\n"
                             "chosenMoveTemperatureEarly = 0.85\n"
                             "chosenMoveTemperature = 0.70\n"
                             "nnCacheSizePowerOfTwo = 17\n"
                             "\n"
                             "homeDataDir = /cfg/katago_home\n"));
}

TEST(EngineConfig, AnalysisConfigurationFromTheBuiltInText)
{
    // The same folder gives analysis_logs here, which keeps these logs apart from those of play.
    // The winrate line is expected before the home line; BLACK makes KataGo report winrates from
    // Black's side whoever is to move.
    EXPECT_EQ(analysisConfigText(builtinAnalysisConfig(), QStringLiteral("/cfg"), home),
              QStringLiteral("logDir = /cfg/analysis_logs\n"
                             "logToStderr = false\n"
                             "logAllGTPCommunication = false\n"
                             "logSearchInfo = false\n"
                             "rules = chinese\n"
                             "allowResignation = false\n"
                             "resignThreshold = -0.99\n"
                             "resignConsecTurns = 20\n"
                             "maxVisits = 500\n"
                             "ponderingEnabled = false\n"
                             "maxTimePondering = 60.0\n"
                             "lagBuffer = 1.0\n"
                             "numSearchThreads = 4\n"
                             "searchFactorAfterOnePass = 0.50\n"
                             "searchFactorAfterTwoPass = 0.25\n"
                             "nnCacheSizePowerOfTwo = 18\n"
                             "nnMutexPoolSizePowerOfTwo = 14\n"
                             "\n"
                             "\n"
                             "reportAnalysisWinratesAs = BLACK\n"
                             "homeDataDir = /cfg/katago_home\n"));
}

TEST(EngineConfig, AnalysisRewriteOfATemplate)
{
    // Both spellings of reportAnalysisWinratesAs, the indented comment and the one without blanks,
    // leave an empty line where they stood. The first joins the two empty lines of the source,
    // hence three in a row in the result, and the second leaves one after maxVisits. The key then
    // comes back once, at the end. A logDir without blanks around its equals sign is not matched
    // and keeps its value.
    const QString source = QStringLiteral("# Example config\n"
                                          "logDir = gtp_logs\n"
                                          "rules = japanese\n"
                                          "logSearchInfo = true\n"
                                          "\n"
                                          "\n"
                                          "  # reportAnalysisWinratesAs = SIDETOMOVE\n"
                                          "maxVisits = 500\n"
                                          "reportAnalysisWinratesAs=WHITE\n"
                                          "logDir=elsewhere\n");
    // Missing keys are not added, commented settings go too, and neighbouring blank lines stay.
    EXPECT_EQ(analysisConfigText(source, QStringLiteral("/cfg"), home),
              QStringLiteral("# Example config\n"
                             "logDir = /cfg/analysis_logs\n"
                             "rules = chinese\n"
                             "logSearchInfo = false\n"
                             "\n"
                             "\n"
                             "\n"
                             "maxVisits = 500\n"
                             "\n"
                             "logDir=elsewhere\n"
                             "\n"
                             "reportAnalysisWinratesAs = BLACK\n"
                             "homeDataDir = /cfg/katago_home\n"));
}

TEST(EngineConfig, BundledTemplatePointsAtTheSupportFolder)
{
    // Both paths hang below this folder, as katago_logs and katago_home. The home line is replaced
    // in its place, between the two logDir lines, not moved to the end.
    const QString support = QStringLiteral("/data/Quorvel");
    // An old homeDataDir line is replaced; a logDir without blanks is left alone.
    EXPECT_EQ(bundlePlayConfigText(QStringLiteral("logDir = old_logs\nhomeDataDir = /old/home\nlogDir=x\n"), support),
              QStringLiteral("logDir = /data/Quorvel/katago_logs\n"
                             "homeDataDir = /data/Quorvel/katago_home\n"
                             "logDir=x\n"));
    // Without one the line is appended after an extra line break.
    EXPECT_EQ(bundlePlayConfigText(QStringLiteral("maxVisits = 40\n"), support),
              QStringLiteral("maxVisits = 40\n\nhomeDataDir = /data/Quorvel/katago_home\n"));
    // Paths go in literally, whatever characters they hold.
    EXPECT_EQ(bundlePlayConfigText(QStringLiteral("logDir = a\n"), QStringLiteral("/d/$1\\1")),
              QStringLiteral("logDir = /d/$1\\1/katago_logs\n\nhomeDataDir = /d/$1\\1/katago_home\n"));
}

}  // namespace
