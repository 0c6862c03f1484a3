/*
 * Keeps one conversation's state and notifies its listeners of changes. Writers change it inside
 * mutate, which notifies once after the callback; replace and removeLoading do not notify, so
 * their callers must. Items are found by pointer identity, not by content. A reset advances the
 * generation, by which replies still under way can tell that they are stale.
 */
#include "ui/chat/chat_session.h"

ChatSession::ChatSession(QObject *parent) : toolkit::ChangeNotifier(parent) {}

void ChatSession::mutate(const std::function<void()> &change)
{
    change();
    notifyListeners();
}

void ChatSession::resetForNewGame()
{
    reset(false);
}

void ChatSession::resetForUserSwitch()
{
    reset(true);
}

void ChatSession::reset(bool clearInput)
{
    generation.advance();
    messages.clear();
    sending = false;
    toolBusy = false;
    aiSpeaking = false;
    nextToolId = 0;
    speakingText.reset();
    lastSuggestSnapshot.reset();
    lastEvalSnapshot.reset();
    lastSuggestMoveAt.reset();
    lastEvalMoveAt.reset();
    if (clearInput) {
        input.clear();
        emit inputReplaced();
    }
    notifyListeners();
}

qsizetype ChatSession::indexOf(const ChatMessage *item) const
{
    // Null matches nothing, so replace answers false and a caller without a bubble yet appends its
    // first.
    if (!item)
        return -1;
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages[i].get() == item)
            return i;
    return -1;
}

bool ChatSession::replace(const ChatMessage *item, ChatMessagePtr replacement)
{
    const qsizetype at = indexOf(item);
    if (at < 0)
        return false;
    messages[at] = std::move(replacement);
    return true;
}

void ChatSession::removeLoading()
{
    messages.removeIf([](const ChatMessagePtr &m) {
        return dynamic_cast<const ToolLoadingMessage *>(m.get()) != nullptr;
    });
}
