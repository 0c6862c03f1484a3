/*
 * Words results and messages, labels the stones on a board, and replays SGF records into games.
 * winner() is the one place that decides who won, and resultSentence() and sgfResult() both build
 * on it, so the text on screen and the saved result name the same side. replayRecord() and
 * refusedRecordMoves() share one replay loop; the first gives the game, the second counts what was
 * left out of it. The functions keep no game state between calls.
 */
#include "controller/game_texts.h"
#include "engine/engine_types.h"

#include "core/number_text.h"

#include <QRegularExpression>

#include <cmath>
#include <unordered_map>

namespace game_texts {

namespace {

QString oneDecimal(double value)
{
    return QString::fromStdString(fixedText(value, 1));
}

}  // namespace

QString colorWord(Stone color)
{
    return color == Stone::black ? QStringLiteral("黑棋") : QStringLiteral("白棋");
}

// A resignation outranks a judgement, and a judgement outranks the area count. A judged lead of 0
// goes to Black, but a level area count goes to White.
Stone winner(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead, const ScoreResult &area)
{
    if (resignedColor)
        return opponent(*resignedColor);
    if (judgedBlackLead)
        return *judgedBlackLead >= 0 ? Stone::black : Stone::white;
    // White's komi is added before comparing: Black 184 against White 177 with komi 7.5 gives
    // -0.5, so White wins.
    return area.black - (area.white + area.komi) > 0 ? Stone::black : Stone::white;
}

QString resultSentence(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead,
                       const ScoreResult &area)
{
    const Stone won = winner(resignedColor, judgedBlackLead, area);
    if (resignedColor)
        return colorWord(*resignedColor) + QStringLiteral(" 认输，") + colorWord(won) + QStringLiteral(" 胜");
    // Has to follow the same source and formula as winner(), or the margin would not belong to the
    // side named.
    const double margin = judgedBlackLead ? *judgedBlackLead : area.black - (area.white + area.komi);
    return colorWord(won) + QStringLiteral("胜 ") + oneDecimal(std::fabs(margin)) + QStringLiteral(" 目")
           + (judgedBlackLead ? QStringLiteral("（AI 判定）") : QString());
}

QString sgfResult(std::optional<Stone> resignedColor, std::optional<double> judgedBlackLead, const ScoreResult &area)
{
    const Stone won = winner(resignedColor, judgedBlackLead, area);
    const QString side = won == Stone::black ? QStringLiteral("B+") : QStringLiteral("W+");
    if (resignedColor)
        return side + QLatin1Char('R');
    const double blackMargin = judgedBlackLead ? *judgedBlackLead : area.black - (area.white + area.komi);
    QString points = oneDecimal(std::fabs(blackMargin));
    // Whole margins lose their decimal: 3.0 becomes B+3, while 3.5 stays B+3.5.
    if (points.endsWith(QStringLiteral(".0")))
        points.chop(2);
    return side + points;
}

std::optional<QString> prettyResult(const std::optional<QString> &result)
{
    if (!result)
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^([BW])\\+(.+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression resign(QStringLiteral("^(R|Resign)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = whole.match(*result);
    // Text without a side and a plus sign, such as Draw or Void, is shown as the record has it.
    if (!match.hasMatch())
        return result;
    const QString word =
        match.captured(1).toUpper() == QStringLiteral("B") ? colorWord(Stone::black) : colorWord(Stone::white);
    const QString rest = match.captured(2).trimmed();
    // Only the start is matched, so both R and Resign count, in either case.
    if (resign.match(rest).hasMatch())
        return word + QStringLiteral("中盘胜");
    bool ok = false;
    const double points = rest.toDouble(&ok);
    if (ok && std::isfinite(points) && std::fabs(points) < 1e9)
        return word + QStringLiteral("胜 ") + oneDecimal(points) + QStringLiteral(" 目");
    return result;
}

StoneLabelMode stoneLabelModeFromText(const QString &text)
{
    const QString name = text.trimmed();
    for (StoneLabelMode mode : {StoneLabelMode::none, StoneLabelMode::moveNumber, StoneLabelMode::coordinate}) {
        if (name == nameOf(mode))
            return mode;
    }
    // An unknown or empty text falls back to no labels.
    return StoneLabelMode::none;
}

std::vector<LabelMark> coordinateLabels(const GoBoard &board, const std::unordered_set<Point> &exclude)
{
    std::vector<LabelMark> labels;
    const int n = board.size();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const Point p{x, y};
            if (board.stoneAt(x, y) == Stone::empty || exclude.contains(p))
                continue;
            labels.push_back({p, QString::fromStdString(coordLabel(p, n))});
        }
    }
    return labels;
}

std::vector<LabelMark> moveNumberLabels(const GoBoard &board, const std::vector<Move> &moves, std::size_t count,
                                        const std::unordered_set<Point> &exclude)
{
    std::vector<Point> order;
    std::unordered_map<Point, int> numberAt;
    // A count beyond the end of the list means all moves.
    const std::size_t n = std::min(count, moves.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!moves[i].point)
            continue;
        const Point p = *moves[i].point;
        // A point enters the order once, at its first move, while its number is overwritten by
        // later ones. The labels thus come out in a fixed order, not that of the hash map.
        if (!numberAt.contains(p))
            order.push_back(p);
        numberAt[p] = int(i) + 1;
    }
    std::vector<LabelMark> labels;
    const int size = board.size();
    for (const Point &p : order) {
        // A stone captured and not replaced leaves an empty point and gets no label. The bounds
        // are tested first, since the moves need not fit this board.
        if (p.x < 0 || p.y < 0 || p.x >= size || p.y >= size || board.stoneAt(p.x, p.y) == Stone::empty
            || exclude.contains(p))
            continue;
        labels.push_back({p, QString::number(numberAt[p])});
    }
    return labels;
}

std::optional<QString> unplayableRecordReason(const SgfGame &record)
{
    if (record.rectangular)
        return QStringLiteral("不支持长方形棋盘的棋谱");
    if (record.size < minBoardSize || record.size > maxBoardSize)
        return QStringLiteral("不支持 %1 路棋盘的棋谱（只支持 %2 到 %3 路）")
            .arg(record.size)
            .arg(minBoardSize)
            .arg(maxBoardSize);
    if (record.moves.size() > kMaxRecordMoves)
        return QStringLiteral("棋谱太长（%1 手，最多 %2 手），无法打开").arg(record.moves.size()).arg(kMaxRecordMoves);
    return std::nullopt;
}

namespace {

// Plays the record out on a new game. The refused counter may be null when the caller does not
// need it; illegal moves are skipped either way.
GoGame replay(const SgfGame &record, int size, double komi, RefusedMoves *refused)
{
    GoGame game(size, komi);
    if (!record.setup.empty()) {
        for (const PlacedStone &s : record.setup) {
            if (s.point.x < 0 || s.point.y < 0 || s.point.x >= size || s.point.y >= size)
                continue;
            game.setupStone(s.point.x, s.point.y, s.stone);
        }
        // The side to move after the set-up is that of the first recorded move, or Black if there
        // is none.
        game.commitSetup(record.moves.empty() ? Stone::black : record.moves.front().color);
    }
    int number = 0;
    for (const SgfMove &m : record.moves) {
        // Passes and refused moves are counted too, so the number reported is the move's place in
        // the record.
        ++number;
        if (!m.point) {
            game.pass(m.color);
            continue;
        }
        // A refused move is skipped.
        if (!game.playMove(m.point->x, m.point->y, m.color).ok && refused) {
            // Only the first refusal sets the number: with moves 5 and 9 refused, the count is 2
            // and first is 5.
            if (refused->count++ == 0)
                refused->first = number;
        }
    }
    return game;
}

}  // namespace

GoGame replayRecord(const SgfGame &record, int size, double komi)
{
    return replay(record, size, komi, nullptr);
}

RefusedMoves refusedRecordMoves(const SgfGame &record)
{
    RefusedMoves refused;
    // A record that cannot be opened is not replayed, so its refused count stays at the initial
    // value.
    if (!unplayableRecordReason(record))
        replay(record, record.size, record.komi, &refused);
    return refused;
}

QString recordLoadedText(const RefusedMoves &refused)
{
    if (refused.count == 0)
        return QStringLiteral("已载入棋谱");
    return QStringLiteral("已载入棋谱，其中 %1 手不合规则，没有载入（从第 %2 手起）")
        .arg(refused.count)
        .arg(refused.first);
}

// Counts by the side that captured, not by the colour of the stones taken; Black's captures come
// first in the pair.
std::pair<int, int> capturedCounts(const std::vector<Move> &moves)
{
    int byBlack = 0;
    int byWhite = 0;
    for (const Move &m : moves)
        (m.color == Stone::black ? byBlack : byWhite) += int(m.captured.size());
    return {byBlack, byWhite};
}

// The pointer must hold an exception, as rethrowing a null one is undefined. The engine's own type
// is caught ahead of the general one so that its own text is used.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GoEngineException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

}  // namespace game_texts
