/*
 * Turns tool results into position keys, history turns, context summaries and card texts. The
 * functions keep no state: a card changes by copying the message, altering the copy and publishing
 * it as const. Win rates arrive as fractions in evaluations and as percentages in suggestions, and
 * leads are Black's, so the sign picks the side named and the number is printed without it.
 */
#include "ui/chat/chat_messages.h"

#include "core/go_game.h"
#include "core/number_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// FNV-1a over a few integers.
struct KeyHasher {
    std::uint64_t h = 1469598103934665603ULL;
    void add(std::int64_t v)
    {
        // Feeds all eight bytes, lowest first, so the key does not depend on the machine's byte
        // order and -1 goes in as eight 0xff bytes.
        for (int i = 0; i < 8; ++i) {
            h ^= std::uint64_t(v >> (8 * i)) & 0xffU;
            h *= 1099511628211ULL;
        }
    }
};

QString wholePercent(double pct)
{
    return QString::fromStdString(fixedText(pct, 0));
}

// Drops the sign, so the caller must name the leading side: -3.5 prints as 3.5 beside White's
// name.
QString absLead(double lead)
{
    return QString::fromStdString(fixedText(std::abs(lead), 1));
}

}  // namespace

// Hashes the size, the epoch, the set-up stones and then the moves. Order matters to the hash, so
// the same stones played in another sequence give a different key.
PositionMark positionMark(const GoGame &game)
{
    KeyHasher hasher;
    hasher.add(game.size());
    hasher.add(game.positionEpoch());
    for (const PlacedStone &s : game.setup()) {
        hasher.add(int(s.stone));
        hasher.add(s.point.x);
        hasher.add(s.point.y);
    }
    for (const Move &m : game.moves()) {
        hasher.add(int(m.color));
        // A move without a point is hashed as -1, -1, so it still changes the key and stays
        // distinct from a stone at 0, 0.
        hasher.add(m.point ? m.point->x : -1);
        hasher.add(m.point ? m.point->y : -1);
    }
    return {int(game.moves().size()), hasher.h};
}

// An absent argument keeps the old field. The id is copied too, so a card pinned under it is still
// recognised after its intro arrives; setting an intro does not reset introFailed.
std::shared_ptr<const SuggestMessage> SuggestMessage::copyWith(std::optional<QString> newIntro,
                                                               std::optional<bool> newIntroFailed) const
{
    auto copy = std::make_shared<SuggestMessage>(*this);
    if (newIntro)
        copy->intro = std::move(newIntro);
    if (newIntroFailed)
        copy->introFailed = *newIntroFailed;
    return copy;
}

QString SuggestMessage::toTurnText() const
{
    // With Black to move, rank 0 at D4 and 56 percent, an entry reads "①D4 黑胜率56%".
    QStringList parts;
    const QString side = blackToMove ? QStringLiteral("黑") : QStringLiteral("白");
    for (const SuggestItem &item : items)
        parts << circled(item.rank) + item.coord + QStringLiteral(" ") + side + QStringLiteral("胜率")
                     + wholePercent(item.moverWinratePct) + QStringLiteral("%");
    return QStringLiteral("（我给出了 AI 支招：") + parts.join(QStringLiteral("，")) + QStringLiteral("）");
}

std::shared_ptr<const EvalMessage> EvalMessage::copyWith(std::optional<QString> newReading,
                                                         std::optional<bool> newReadingFailed) const
{
    auto copy = std::make_shared<EvalMessage>(*this);
    if (newReading)
        copy->reading = std::move(newReading);
    if (newReadingFailed)
        copy->readingFailed = *newReadingFailed;
    return copy;
}

QString EvalMessage::toTurnText() const
{
    // A win rate of 0.62 and a lead of -3.5 give "黑胜率62%，白领先3.5目". A lead of exactly zero counts
    // as Black's.
    return QStringLiteral("（我做了形势判断：黑胜率") + wholePercent(100 * blackWinrate) + QStringLiteral("%，")
           + (scoreLead >= 0 ? QStringLiteral("黑") : QStringLiteral("白")) + QStringLiteral("领先")
           + absLead(scoreLead) + QStringLiteral("目）");
}

QString circled(int rank)
{
    // Negative ranks also take the plain number, so the sum stays between U+2460 and U+2468.
    if (rank >= 0 && rank <= 8)
        return QString(QChar(char16_t(0x2460 + rank)));
    return QString::number(rank + 1);
}

// Items without facts are skipped, so there are no blank lines, and an empty result tells
// suggestSnapshot to add no line break.
QString joinFacts(const QList<SuggestItem> &items)
{
    QStringList facts;
    for (const SuggestItem &item : items)
        if (!item.facts.isEmpty())
            facts << item.facts;
    return facts.join(QLatin1Char('\n'));
}

QString suggestSnapshot(bool blackToMove, const QList<SuggestItem> &items)
{
    QStringList parts;
    const QString side = blackToMove ? QStringLiteral("黑") : QStringLiteral("白");
    for (const SuggestItem &item : items)
        parts << circled(item.rank) + QStringLiteral(" ") + item.coord + QStringLiteral("，下后") + side
                     + QStringLiteral("棋胜率约") + wholePercent(item.moverWinratePct) + QStringLiteral("%");
    QString text = QStringLiteral("最近一次 AI 支招（轮到")
                   + (blackToMove ? QStringLiteral("黑棋") : QStringLiteral("白棋")) + QStringLiteral("）：")
                   + parts.join(QStringLiteral("；")) + QStringLiteral("。");
    const QString facts = joinFacts(items);
    if (!facts.isEmpty())
        text += QLatin1Char('\n') + facts;
    return text;
}

QString evalSnapshot(double blackWinrate, double blackLead, const std::optional<QString> &facts)
{
    QString text = QStringLiteral("最近一次形势判断：黑棋胜率约") + wholePercent(100 * blackWinrate)
                   + QStringLiteral("%，") + (blackLead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋"))
                   + QStringLiteral(" 领先约 ") + absLead(blackLead) + QStringLiteral(" 目。");
    if (facts)
        text += QLatin1Char('\n') + *facts;
    return text;
}

QString leadLine(double blackLead)
{
    return (blackLead >= 0 ? QStringLiteral("黑棋") : QStringLiteral("白棋")) + QStringLiteral(" 领先约 ")
           + absLead(blackLead) + QStringLiteral(" 目");
}

QString percentText(double fraction)
{
    return wholePercent(100 * fraction) + QStringLiteral("%");
}

std::optional<QString> shallowNote(int visits, bool forSuggestions)
{
    // Zero visits, the messages' default, gives no note; 1 to 79 give one and 80 does not.
    if (visits <= 0 || visits >= 80)
        return std::nullopt;
    return QStringLiteral("这台电脑的图形性能有限，这次只推演了 ") + QString::number(visits)
           + QStringLiteral(" 次（性能较好的电脑通常在 200 次以上），")
           + (forSuggestions ? QStringLiteral("推荐点可能不够准") : QStringLiteral("胜率和目数可能不准"))
           + QStringLiteral("，建议只作参考");
}

// A rate of 0.623 gives 623 and 377. The lower limit of 1 keeps a sliver for the losing side, so a
// rate of 1.0 gives 999 and 1. Each side is rounded by itself, so the sum need not be exactly
// 1000.
std::pair<int, int> winrateFlex(double blackWinrate)
{
    const double rate = std::clamp(blackWinrate, 0.0, 1.0);
    const int black = std::clamp(int(roundHalfAway(1000 * rate)), 1, 999);
    const int white = std::clamp(int(roundHalfAway(1000 * (1 - rate))), 1, 999);
    return {black, white};
}
