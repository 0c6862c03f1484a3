/*
 * Produces the text of the play and analysis configurations, either from built-in key lists or by
 * rewriting a source text line by line. Lines that no pattern matches are carried over unchanged,
 * including comments and settings unknown to this code. A replacement happens only where a
 * matching line exists, so settings that must be present are appended at the end. The functions
 * take and return strings; reading and writing files is left to the caller.
 */
#include "engine/engine_config.h"

#include <QRegularExpression>

#include <utility>

namespace {

using KeyValue = std::pair<const char *, const char *>;

// Keeps the order of the list and writes the "key = value" spacing that the line patterns below
// expect, so a built-in text can also serve as their source.
QString configText(std::initializer_list<KeyValue> lines)
{
    QString text;
    for (const auto &[key, value] : lines)
        text += QLatin1String(key) + QStringLiteral(" = ") + QLatin1String(value) + QLatin1Char('\n');
    return text;
}

// The multiline option lets ^ and $ match at every line instead of only at the ends of the text.
// The dot still stops at a newline, so ".*$" stays within one line.
QRegularExpression linePattern(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::MultilineOption);
}

// Replaces every whole-line match by `line` taken literally (a path may hold "\" or "$").
QString replaceLines(const QString &text, const QRegularExpression &pattern, const QString &line)
{
    QString result;
    qsizetype from = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the gap since the previous match. The newline is outside the match, so the line
        // structure stays the same even when the replacement is empty.
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += line;
        from = match.capturedEnd();
    }
    // The tail after the last match, or the whole text when nothing matched.
    result += QStringView(text).mid(from);
    return result;
}

}  // namespace

// The logDir here is a bare folder name and there is no homeDataDir; playConfigText puts the first
// under its folder and appends the second.
QString builtinPlayConfig()
{
    return configText({
        {"logDir", "gtp_logs"},
        {"logToStderr", "false"},
        {"logAllGTPCommunication", "false"},
        {"logSearchInfo", "false"},
        {"rules", "chinese"},
        {"allowResignation", "true"},
        {"resignThreshold", "-0.99"},
        {"resignConsecTurns", "20"},
        {"maxVisits", "40"},
        {"numSearchThreads", "4"},
        {"humanSLProfile", "rank_3d"},
        {"humanSLChosenMoveProp", "1.0"},
        {"humanSLChosenMoveIgnorePass", "true"},
        {"humanSLChosenMovePiklLambda", "100000000"},
        {"chosenMoveTemperatureEarly", "0.85"},
        {"chosenMoveTemperature", "0.70"},
        {"nnCacheSizePowerOfTwo", "17"},
    });
}

QString builtinAnalysisConfig()
{
    return configText({
        {"logDir", "analysis_logs"},
        {"logToStderr", "false"},
        {"logAllGTPCommunication", "false"},
        {"logSearchInfo", "false"},
        {"rules", "chinese"},
        {"allowResignation", "false"},
        {"resignThreshold", "-0.99"},
        {"resignConsecTurns", "20"},
        {"maxVisits", "500"},
        {"ponderingEnabled", "false"},
        {"maxTimePondering", "60.0"},
        {"lagBuffer", "1.0"},
        {"numSearchThreads", "4"},
        {"searchFactorAfterOnePass", "0.50"},
        {"searchFactorAfterTwoPass", "0.25"},
        {"nnCacheSizePowerOfTwo", "18"},
        {"nnMutexPoolSizePowerOfTwo", "14"},
        {"reportAnalysisWinratesAs", "BLACK"},
    });
}

QString bundlePlayConfigText(const QString &templateText, const QString &support)
{
    // Static, so that each pattern is built once, on the first call, and shared by later ones.
    static const QRegularExpression logDir = linePattern(QStringLiteral("^logDir = .*$"));
    static const QRegularExpression homeDataDir = linePattern(QStringLiteral("^homeDataDir = .*$"));
    static const QRegularExpression homeDataDirStart = linePattern(QStringLiteral("^homeDataDir = "));
    QString text =
        replaceLines(templateText, logDir, QStringLiteral("logDir = ") + support + QStringLiteral("/katago_logs"));
    const QString homeLine = QStringLiteral("homeDataDir = ") + support + QStringLiteral("/katago_home");
    // An existing setting is rewritten in place so that the key does not appear twice. A
    // commented-out "# homeDataDir = " does not count, since the pattern starts at the line's
    // first character.
    if (homeDataDirStart.match(text).hasMatch())
        return replaceLines(text, homeDataDir, homeLine);
    // The newline in front keeps the setting on its own line when the template does not end with
    // one.
    return text + QLatin1Char('\n') + homeLine + QLatin1Char('\n');
}

// The caller passes homeDataDirLine as a complete setting, key included, and it is appended as
// given. With folder "/a", a logDir line becomes "logDir = /a/gtp_logs".
QString playConfigText(const QString &source, const QString &folder, const QString &homeDataDirLine)
{
    static const QRegularExpression logDir = linePattern(QStringLiteral("^logDir = .*$"));
    const QString text =
        replaceLines(source, logDir, QStringLiteral("logDir = ") + folder + QStringLiteral("/gtp_logs"));
    return text + QLatin1Char('\n') + homeDataDirLine + QLatin1Char('\n');
}

QString analysisConfigText(const QString &source, const QString &folder, const QString &homeDataDirLine)
{
    static const QRegularExpression logDir = linePattern(QStringLiteral("^logDir = .*$"));
    static const QRegularExpression rules = linePattern(QStringLiteral("^rules = .*$"));
    static const QRegularExpression logGtp = linePattern(QStringLiteral("^logAllGTPCommunication = .*$"));
    static const QRegularExpression logSearch = linePattern(QStringLiteral("^logSearchInfo = .*$"));
    // [ \t] rather than \s: a blank-line run before the setting must survive its removal.
    static const QRegularExpression reportAs =
        linePattern(QStringLiteral("^[ \\t]*#?[ \\t]*reportAnalysisWinratesAs[ \\t]*=.*$"));
    QString text =
        replaceLines(source, logDir, QStringLiteral("logDir = ") + folder + QStringLiteral("/analysis_logs"));
    // These three settings are forced only where the source already has the line; none of them is
    // added when absent.
    text = replaceLines(text, rules, QStringLiteral("rules = chinese"));
    text = replaceLines(text, logGtp, QStringLiteral("logAllGTPCommunication = false"));
    text = replaceLines(text, logSearch, QStringLiteral("logSearchInfo = false"));
    // Blanks every occurrence, commented-out ones too, leaving an empty line for each, so the
    // BLACK line appended below is the only one and no earlier value competes with it.
    text = replaceLines(text, reportAs, QString());
    return text + QStringLiteral("\nreportAnalysisWinratesAs = BLACK\n") + homeDataDirLine + QLatin1Char('\n');
}
