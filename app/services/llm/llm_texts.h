#pragma once
// What the language-model client sends and how it reads the answer, as pure functions: the
// system prompts, the message lists and request bodies, the one-shot prompts, the stream's line
// rules, the error texts and the form in which the coach addresses the user.

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

enum class ChatTurnRole { user, assistant };

// One turn of the conversation handed to the model.
struct ChatTurn {
    ChatTurnRole role = ChatTurnRole::user;
    QString content;

    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

namespace llm_texts {

// At most this many turns of the history reach the model.
inline constexpr int maxHistoryTurns = 12;
inline constexpr int chatMaxTokens = 400;
inline constexpr int oneShotMaxTokens = 300;
// The longest answer taken: tens of times what maxTokens lets the model write. A stream that
// goes on past it is a server gone wrong; the answer ends there.
inline constexpr qsizetype maxAnswerChars = 20000;

// ---- the form of address ----

// A nickname the coach may call the user by: not empty, not "棋友" nor an assigned "棋友_1234",
// fewer than 7 characters, only CJK ideographs, ASCII letters and digits and the middle dot.
bool isCallable(const QString &name);
// A year-month-day birthday of someone aged 0 to 14 on `today`; false for what does not parse.
bool isChild(const std::optional<QString> &birthday, QDate today);
// The nickname when it is callable; otherwise "小朋友" for a child, else "棋友".
QString listenerName(const std::optional<QString> &nickname, const std::optional<QString> &birthday, QDate today);

// ---- system prompts ----

QString chatSystem(const QString &listener);
QString chatSystemWithBrief(const QString &listener);
QString oneShotSystem(const QString &listener);

// ---- message lists and bodies ----

// The chat's message list: the system prompt (with or without the brief), the board context, the
// brief and the tool context when present and not empty, then at most the last 12 turns.
QJsonArray chatMessages(const QString &listener, const QString &boardContext, const std::optional<QString> &brief,
                        const QList<ChatTurn> &history, const std::optional<QString> &toolContext);
// A one-shot explanation: the explanations' system prompt and the prompt as the user's message.
QJsonArray oneShotMessages(const QString &listener, const QString &prompt);
// {"messages": ..., "maxTokens": ...} in UTF-8.
QByteArray requestBody(const QJsonArray &messages, int maxTokens);

// ---- one-shot prompts ----

// The prompt followed by the 【引擎事实】 block when the facts hold more than white space.
QString withFacts(const QString &prompt, const std::optional<QString> &facts);

struct CommentMoveArgs {
    std::optional<bool> isMine;  // absent: the mover is named by colour only
    QString coord;
    std::optional<QString> facts;
    bool isBlack = true;
    int moveNumber = 0;
    double blackLead = 0;
    double blackWinratePct = 50;
    double moverWinrateChange = 0;  // percentage points
};
QString commentMovePrompt(const QString &listener, const CommentMoveArgs &args);

QString explainEvalPrompt(const std::optional<QString> &facts, double blackLead, double blackWinratePct);

struct ExplainSuggestionArgs {
    QString coord;
    std::optional<QString> facts;
    bool blackToMove = true;
    int ordinal = 1;
    double blackLead = 0;
    double moverWinratePct = 50;
};
QString explainSuggestionPrompt(const ExplainSuggestionArgs &args);

struct IntroItem {
    QString coord;
    double moverWinratePct = 50;
    int rank = 1;  // the ordinal number, from 1
};
QString explainSuggestionsIntroPrompt(const QString &listener, const QString &facts, bool blackToMove,
                                      const QList<IntroItem> &items);

// ---- the answer ----

struct StreamLine {
    enum class Kind { skip, delta, done, error };
    Kind kind = Kind::skip;
    QString text;  // the piece of a delta, the message of an error

    friend bool operator==(const StreamLine &, const StreamLine &) = default;
};
// One line of the event stream. Only "data:" lines with a JSON object count: a string "error"
// fails, "done" true ends (before any delta of the same object), a non-empty string "delta" is a
// piece; everything else is skipped.
StreamLine parseStreamLine(QStringView line);

// Failure texts of the request.
QString statusErrorText(int status, const QString &body);  // the body cut to 200 characters + "…"
QString networkErrorText(const QString &error);
QString headTimeoutText();
QString streamStalledText();
QString answerTooLongText();

}  // namespace llm_texts
