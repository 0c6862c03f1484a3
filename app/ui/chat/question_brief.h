#pragma once
// What a chat question travels with besides the board context (controller/board_context.h): the
// summaries of the latest tool results and the brief of engine facts computed for the question,
// whose progress shows as the loading bubble's hint.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class ChatSession;
class GameController;

namespace chat_context {

// The suggestion summary, then the evaluation summary, those present; none when neither is.
std::optional<QString> toolContext(const ChatSession &session);
// Any failure clears the hint and yields no brief; every exit leaves the hint cleared.
QCoro::Task<std::optional<QString>> brief(QPointer<GameController> controller, QPointer<ChatSession> session,
                                          QString question);
// Trials of the board points the question names (at most two); "" when it names none.
QCoro::Task<QString> whatIf(QPointer<GameController> controller, QPointer<ChatSession> session, QString question);
// Sets the loading bubble's hint; an equal value notifies nobody.
void setHint(ChatSession &session, std::optional<QString> hint);

}  // namespace chat_context
