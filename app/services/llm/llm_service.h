#pragma once
// The coach's language-model client. It builds the message list with the coach's system prompt,
// posts it to the backend's streaming chat endpoint, hands every text piece of the answer to
// `onDelta` as it arrives and completes with the whole answer, trimmed. It keeps no state: calls
// may run side by side, each with its own request and buffer. Stale answers are not cancelled
// here; callers drop them by their own generation counters.
//
// Failures: AuthRequiredException on HTTP 401 (the user is not signed out); LlmException for a
// socket failure ("网络错误：" + text), no response head in 120 s, no line for 45 s, an "error"
// in the stream and any status but 200 and 401; anything else (a TLS or protocol failure, a body
// that is not UTF-8) passes unchanged.

#include "services/backend/user_facing_error.h"
#include "services/llm/llm_texts.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The client's error; its text is the message alone.
class LlmException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

using LlmDelta = std::function<void(const QString &piece)>;

class LlmService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // How the coach addresses the signed-in user, read anew for every prompt.
    static QString listenerName();

    QCoro::Task<QString> chatStream(QString boardContext, std::optional<QString> brief, QList<ChatTurn> history,
                                    LlmDelta onDelta, std::optional<QString> toolContext = std::nullopt);
    QCoro::Task<QString> commentMove(llm_texts::CommentMoveArgs args, LlmDelta onDelta);
    QCoro::Task<QString> explainEval(std::optional<QString> facts, LlmDelta onDelta, double blackLead,
                                     double blackWinratePct);
    QCoro::Task<QString> explainSuggestion(llm_texts::ExplainSuggestionArgs args, LlmDelta onDelta);
    QCoro::Task<QString> explainSuggestionsIntro(QString facts, bool blackToMove, QList<llm_texts::IntroItem> items,
                                                 LlmDelta onDelta);

private:
    QCoro::Task<QString> oneShot(QString prompt, LlmDelta onDelta);
    QCoro::Task<QString> stream(QJsonArray messages, int maxTokens, LlmDelta onDelta);
};
