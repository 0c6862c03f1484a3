/*
 * Turns the engine's text into records, and points, colours and komi into the text sent to it. An
 * analysis line is cut into "info " segments, each is read on its own into a suggestion, and the
 * line-level functions then sort the suggestions, choose one or add up visits. Numeric tokens pass
 * through one strict reader that takes a token whole or refuses it. What cannot be read becomes an
 * empty optional, a zero or a skipped entry; fromGtp turns an unreadable vertex into an exception.
 * No call depends on an earlier one.
 */
#include "engine/gtp_parse.h"

#include "core/go_game.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace {

// A letter's index here is the point's x. Writing and reading vertices share this string, so the
// two directions cannot drift apart.
const QString columns = QString::fromLatin1(kColumnLetters.data(), qsizetype(kColumnLetters.size()));

// Numbers are read with std::from_chars: locale-free and fast enough for 4,000 values a line.
template <typename Number>
std::optional<Number> readNumber(QStringView token)
{
    char text[64];
    // std::from_chars accepts a minus sign but no plus, so "+0.5" would be refused without this.
    // Only one sign is dropped.
    if (token.startsWith(u'+'))
        token = token.mid(1);
    if (token.isEmpty() || token.size() >= qsizetype(sizeof text))
        return std::nullopt;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const char16_t c = token[i].unicode();
        // The cast to char below would keep only the low byte: U+0131 would turn into the digit 1
        // and read as a number.
        if (c > 127)
            return std::nullopt;
        text[i] = char(c);
    }
    Number value{};
    const char *end = text + token.size();
    const auto [stop, error] = std::from_chars(text, end, value);
    // Both tests are needed: the first catches no digits or a value out of range, the second a
    // number followed by more text. As an int, "3.5" stops at the point and is refused.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<double> readReal(QStringView token)
{
    return readNumber<double>(token);
}

std::optional<int> readInt(QStringView token)
{
    return readNumber<int>(token);
}

// Reads up to size * size numbers from tokens[from]; stops at the first that does not read.
// Answers the index after the last number read; `values` holds them only when the count is exact.
qsizetype readOwnership(const QList<QStringView> &tokens, qsizetype from, int boardSize,
                        std::optional<std::vector<double>> &values)
{
    const std::size_t wanted = std::size_t(boardSize) * std::size_t(boardSize);
    std::vector<double> read;
    read.reserve(wanted);
    qsizetype i = from;
    // The count is bounded as well as the tokens: on a 19x19 board reading ends after 361 values,
    // even if more numbers follow. A list cut short ends at the next key word.
    while (i < tokens.size() && read.size() < wanted) {
        const auto value = readReal(tokens[i]);
        if (!value)
            break;
        read.push_back(*value);
        ++i;
    }
    if (read.size() == wanted)
        values = std::move(read);
    else
        values.reset();
    return i;
}

bool isPass(QStringView text)
{
    return text.compare(u"pass", Qt::CaseInsensitive) == 0;
}

// KataGo searches one move of a set of symmetric ones and lists the others with its figures, each
// marked "isSymmetryOf" and the move searched: their visits are the original's, not more.
bool isSymmetryCopy(QStringView segment)
{
    return segment.contains(u" isSymmetryOf ");
}

}  // namespace

QString colorWord(Stone stone)
{
    return stone == Stone::black ? QStringLiteral("black") : QStringLiteral("white");
}

QString toGtp(Point point, int boardSize)
{
    // Rows count up from the bottom while y counts down from the top: x 3, y 15 on a 19x19 board
    // gives "D4". The point must be on the board, as the column lookup does not answer for a bad
    // x.
    return QString(columns.at(point.x)) + QString::number(boardSize - point.y);
}

std::optional<Point> tryFromGtp(QStringView text, int boardSize)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype x = columns.indexOf(text.front().toUpper());
    // A letter can be a valid column and still lie off a small board, such as T on 9x9.
    if (x < 0 || x >= boardSize)
        return std::nullopt;
    const auto row = readInt(text.mid(1));
    if (!row)
        return std::nullopt;
    const int y = boardSize - *row;
    // Row 0 gives y equal to the board size and row 20 on a 19x19 board gives -1; both are
    // refused.
    if (y < 0 || y >= boardSize)
        return std::nullopt;
    return Point{int(x), y};
}

Point fromGtp(QStringView text, int boardSize)
{
    if (auto point = tryFromGtp(text, boardSize))
        return *point;
    throw GoEngineException(QStringLiteral("无法解析 GTP 坐标：") + text.toString());
}

QString formatKomi(double komi)
{
    return QString::fromStdString(komiText(komi));
}

QStringList splitInfoSegments(QStringView line)
{
    // The root part goes first, or its "visits" and "winrate" would overwrite those of the last
    // candidate, whose segment runs to the end of the line.
    const qsizetype root = line.indexOf(u" rootInfo ");
    if (root >= 0)
        line = line.left(root);
    QStringList segments;
    for (QStringView piece : line.split(u"info ")) {
        if (!piece.trimmed().isEmpty())
            segments.append(QStringLiteral("info ") + piece.toString());
    }
    return segments;
}

std::optional<MoveSuggestion> parseSuggestionSegment(QStringView segment, int boardSize)
{
    const QList<QStringView> tokens = segment.split(u' ');
    std::optional<QStringView> moveText;
    std::optional<double> winrate;
    std::optional<double> scoreLead;
    int order = 0;
    int visits = 0;
    std::vector<Point> pv;
    std::optional<std::vector<double>> movesOwnership;

    qsizetype i = 0;
    while (i + 1 < tokens.size()) {
        const QStringView key = tokens[i];
        if (key == u"movesOwnership") {
            // The index returned is already the next unread token, so the loop continues without
            // its own step, which would jump over a key.
            i = readOwnership(tokens, i + 1, boardSize, movesOwnership);
            continue;
        }
        if (key == u"move") {
            moveText = tokens[i + 1];
        } else if (key == u"winrate") {
            winrate = readReal(tokens[i + 1]);
        } else if (key == u"scoreLead") {
            scoreLead = readReal(tokens[i + 1]);
        } else if (key == u"order") {
            order = readInt(tokens[i + 1]).value_or(0);
        } else if (key == u"visits") {
            visits = readInt(tokens[i + 1]).value_or(0);
        } else if (key == u"pv") {
            // The line of play ends at a pass or at the first token that is no vertex, which may
            // be the next key: "pv D4 C3 pass Q3" keeps two points.
            for (qsizetype j = i + 1; j < tokens.size(); ++j) {
                if (isPass(tokens[j]))
                    break;
                const auto point = tryFromGtp(tokens[j], boardSize);
                if (!point)
                    break;
                pv.push_back(*point);
            }
        }
        // Steps one token rather than a key and its value, so unknown keys with any number of
        // values cannot put the scan out of step.
        ++i;
    }

    // Move and winrate are required; a missing lead, order or visit count becomes 0 instead. A
    // pass has no point to suggest.
    if (!moveText || !winrate || isPass(*moveText))
        return std::nullopt;
    const auto point = tryFromGtp(*moveText, boardSize);
    if (!point)
        return std::nullopt;
    if (isSymmetryCopy(segment))
        visits = 0;  // spent on the move it copies
    return MoveSuggestion{*point, *winrate,      scoreLead.value_or(0),    order,
                          visits, std::move(pv), std::move(movesOwnership)};
}

std::vector<MoveSuggestion> parseSuggestions(QStringView line, int boardSize)
{
    std::vector<MoveSuggestion> suggestions;
    for (const QString &segment : splitInfoSegments(line)) {
        if (auto suggestion = parseSuggestionSegment(segment, boardSize))
            suggestions.push_back(std::move(*suggestion));
    }
    // Stable, so suggestions with equal orders, such as those whose order was missing and read as
    // 0, stay as the line lists them.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const MoveSuggestion &a, const MoveSuggestion &b) { return a.order < b.order; });
    return suggestions;
}

std::optional<int> rootVisits(QStringView line)
{
    const qsizetype root = line.indexOf(u" rootInfo ");
    if (root < 0)
        return std::nullopt;
    const QList<QStringView> tokens = line.mid(root + 10).split(u' ');
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == u"visits")
            return readInt(tokens[i + 1]);
        // The root's own figures end where the ownership values begin, so the scan does not go
        // through the whole board.
        if (tokens[i] == u"ownership")
            return std::nullopt;
    }
    return std::nullopt;
}

int sumAnalysisVisits(QStringView line)
{
    int sum = 0;
    for (const QString &segment : splitInfoSegments(line)) {
        // With candidates of 100 and 60 visits and a copy showing 60, the sum is 160. Passes do
        // count here, because segments are not turned into suggestions first.
        if (isSymmetryCopy(segment))
            continue;
        const QList<QStringView> tokens = QStringView(segment).split(u' ');
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (tokens[i] == u"visits") {
                if (i + 1 < tokens.size())
                    sum += readInt(tokens[i + 1]).value_or(0);
                break;
            }
        }
    }
    return sum;
}

int analysisLineVisits(QStringView line)
{
    const auto root = rootVisits(line);
    // Tests whether the root gave a count, not its value: a root count of 0 is answered as it
    // stands.
    return root ? *root : sumAnalysisVisits(line);
}

std::optional<BoardEval> parseAnalysisLine(QStringView line, int boardSize)
{
    std::optional<MoveSuggestion> best;
    std::optional<MoveSuggestion> first;
    for (const QString &segment : splitInfoSegments(line)) {
        auto suggestion = parseSuggestionSegment(segment, boardSize);
        if (!suggestion)
            continue;
        if (suggestion->order == 0) {
            best = std::move(suggestion);
            break;
        }
        // Stands in when no usable candidate has order 0, for example when the best move is a
        // pass. It is the first on the line, not the lowest order.
        if (!first)
            first = std::move(suggestion);
    }
    if (!best)
        best = std::move(first);
    if (!best)
        return std::nullopt;

    std::optional<std::vector<double>> ownership;
    const QList<QStringView> tokens = line.split(u' ');
    // Searches the whole line, since the root's ownership belongs to no candidate. Tokens are
    // compared whole, so "movesOwnership" does not match. A list of the wrong length leaves
    // ownership empty but keeps the evaluation.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == u"ownership") {
            readOwnership(tokens, i + 1, boardSize, ownership);
            break;
        }
    }
    return BoardEval{best->winrate, best->scoreLead, std::move(ownership), boardSize, analysisLineVisits(line)};
}

RankSupport parseModelsRankSupport(QStringView reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    bool told = false;
    // One network that uses the profile settles the answer. Entries without a true or false are
    // passed over, and a reply that is not a JSON array has none to visit, so it ends as unknown.
    for (const QJsonValue &model : document.array()) {
        const QJsonValue uses = model.toObject().value(QStringLiteral("usesHumanSLProfile"));
        if (!uses.isBool())
            continue;
        if (uses.toBool())
            return RankSupport::available;
        told = true;
    }
    return told ? RankSupport::unavailable : RankSupport::unknown;
}

std::optional<BoardEval> parseRawNnEval(QStringView reply, int boardSize)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::optional<double> whiteWin;
    std::optional<double> whiteLead;
    for (QStringView line : reply.split(u'\n')) {
        const QList<QStringView> tokens = line.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (tokens.size() < 2)
            continue;
        const auto value = readReal(tokens[1]);
        if (!value)
            continue;
        if (tokens[0] == u"whiteWin")
            whiteWin = value;
        else if (tokens[0] == u"whiteLead")
            whiteLead = value;
    }
    if (!whiteWin || !whiteLead)
        return std::nullopt;
    // Both figures change sides: whiteWin 0.42 and whiteLead -1.5 become 0.58 and 1.5 for Black.
    // Visits are 0 because no search stands behind them.
    return BoardEval{1 - *whiteWin, -*whiteLead, std::nullopt, boardSize, 0};
}

std::optional<double> parseFinalScore(QStringView reply)
{
    static const QRegularExpression score(QStringLiteral("^([BW])\\+([\\d.]+)"));
    const QStringView text = reply.trimmed();
    // An even game names no colour, so the pattern below would not match it.
    if (text == u"0")
        return 0.0;
    const QRegularExpressionMatch match = score.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto margin = readReal(match.capturedView(2));
    // The pattern lets through digits and points in any mix; "B+1.2.3" matches but is refused as a
    // number.
    if (!margin)
        return std::nullopt;
    // Black's lead is positive: "W+3.5" gives -3.5.
    return match.capturedView(1) == u"W" ? -*margin : *margin;
}

std::optional<BackendInfo> parseBackendBanner(const QStringList &lines)
{
    static const QRegularExpression metal(QStringLiteral("^Metal backend \\d+: ([^,]+),"));
    static const QRegularExpression openCl(QStringLiteral("Using OpenCL Device \\d+: (.+?) \\("));
    // The first line that names a backend wins. The Metal pattern must match from the start of a
    // line, while the OpenCL one may follow other text, and its device name ends at the first
    // space and bracket.
    for (const QString &line : lines) {
        if (const auto match = metal.match(line); match.hasMatch())
            return BackendInfo{QStringLiteral("Metal"), match.captured(1).trimmed()};
        if (const auto match = openCl.match(line); match.hasMatch())
            return BackendInfo{QStringLiteral("OpenCL"), match.captured(1).trimmed()};
    }
    return std::nullopt;
}
