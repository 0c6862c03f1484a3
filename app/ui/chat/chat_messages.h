#pragma once
// The items of the coach conversation: text bubbles, progress bubbles and the two tool cards.
// Every item is immutable; a growing reply or card is replaced by a new item for each change.
// The texts the cards hand to the language model are built here as pure functions.

#include "core/go_board.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GoGame;

enum class ChatRole { user, assistant };

// Which part of the screen a tool result wants shown: the board, or the conversation.
enum class ToolResultFocus { board, text };

class ChatMessage {
public:
    virtual ~ChatMessage() = default;
    // The item as a turn of the model's history.
    virtual QString toTurnText() const = 0;
};
using ChatMessagePtr = std::shared_ptr<const ChatMessage>;

class TextMessage final : public ChatMessage {
public:
    // `readAloud`: an answer the player may have read aloud; a failure or a cancelled request is
    // the program's own notice and has no read-aloud controls.
    TextMessage(ChatRole role, QString text, bool readAloud = true)
        : role(role), text(std::move(text)), readAloud(readAloud)
    {}
    QString toTurnText() const override { return text; }

    const ChatRole role;
    const QString text;
    const bool readAloud;
};

// The progress line of a running tool or explanation; never part of the history. A tool that
// waits on the engine can be left from it.
class ToolLoadingMessage final : public ChatMessage {
public:
    explicit ToolLoadingMessage(QString text, bool leavable = false) : text(std::move(text)), leavable(leavable) {}
    QString toTurnText() const override { return text; }

    const QString text;
    const bool leavable;
};

// Which position a tool result belongs to: the number of moves and a key of the whole position
// (set-up edits and every move), so a different game line of the same length is not the same.
struct PositionMark {
    int moveCount = 0;
    std::uint64_t key = 0;

    friend bool operator==(const PositionMark &, const PositionMark &) = default;
};
PositionMark positionMark(const GoGame &game);

struct SuggestItem {
    Point point;
    int rank = 0;  // the engine's 0-based order
    QString coord;
    double moverWinratePct = 0;
    double scoreLead = 0;  // Black's
    std::vector<Point> pv;
    QString facts;
};

class SuggestMessage final : public ChatMessage {
public:
    int id = 0;
    PositionMark madeAt;
    QList<SuggestItem> items;
    bool blackToMove = true;
    std::optional<QString> intro;
    bool introFailed = false;
    int visits = 0;

    int moveCount() const { return madeAt.moveCount; }
    // A copy with the given fields replaced; a present intro cannot be cleared through it.
    std::shared_ptr<const SuggestMessage> copyWith(std::optional<QString> intro = std::nullopt,
                                                   std::optional<bool> introFailed = std::nullopt) const;
    QString toTurnText() const override;
};

class EvalMessage final : public ChatMessage {
public:
    int id = 0;
    PositionMark madeAt;
    double blackWinrate = 0.5;
    double scoreLead = 0;  // Black's lead; negative when White is ahead
    std::optional<QString> reading;
    bool readingFailed = false;
    int visits = 0;

    int moveCount() const { return madeAt.moveCount; }
    std::shared_ptr<const EvalMessage> copyWith(std::optional<QString> reading = std::nullopt,
                                                std::optional<bool> readingFailed = std::nullopt) const;
    QString toTurnText() const override;
};

// ①..⑨ for ranks 0 to 8; from rank 9 on the decimal rank + 1.
QString circled(int rank);
// The summaries of the latest tool results for the model's tool context.
QString suggestSnapshot(bool blackToMove, const QList<SuggestItem> &items);
QString joinFacts(const QList<SuggestItem> &items);
QString evalSnapshot(double blackWinrate, double blackLead, const std::optional<QString> &facts);
// The texts of the win-rate bar, the lead line and the shallow-analysis notes of the cards.
QString leadLine(double blackLead);
QString percentText(double fraction);  // 0.623 -> "62%"
std::optional<QString> shallowNote(int visits, bool forSuggestions);
// The flex factors of Black's and White's segments of the win-rate bar, each within 1..999.
std::pair<int, int> winrateFlex(double blackWinrate);
