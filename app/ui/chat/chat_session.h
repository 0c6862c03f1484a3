#pragma once
// The coach conversation of the game screen: its items, the question being typed and the flags
// of the work under way. It outlives the chat panel, so the conversation survives the panel being
// rebuilt or hidden. Every change goes through mutate(), which notifies once.

#include "toolkit/generation.h"
#include "toolkit/observable.h"
#include "ui/chat/chat_messages.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ChatSession : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit ChatSession(QObject *parent = nullptr);

    QList<ChatMessagePtr> messages;
    QString input;  // the question box's text
    bool sending = false;
    std::optional<QString> hint;
    bool toolBusy = false;
    int nextToolId = 0;
    std::optional<QString> speakingText;
    bool aiSpeaking = false;
    std::optional<QString> lastSuggestSnapshot;
    std::optional<QString> lastEvalSnapshot;
    std::optional<PositionMark> lastSuggestMoveAt;
    std::optional<PositionMark> lastEvalMoveAt;
    // Raised by each reset: an answer begun before it is dropped.
    toolkit::Generation generation;

    // Runs the change, then notifies the listeners once.
    void mutate(const std::function<void()> &change);

    // A new game: the conversation, the cards and the flags go; the input text and hint stay.
    void resetForNewGame();
    // Another user signed in: the same, and the input box is emptied too.
    void resetForUserSwitch();

    // Ownership of the busy flags. Each send or explanation claims `sending`, each reading claims
    // `aiSpeaking`; a piece of work clears a flag only while it is still that flag's latest
    // owner, so an answer that ends late never clears the flags of a later question. A token
    // taken of nothing (a default one) owns nothing.
    using OwnerToken = toolkit::Generation::Token;
    OwnerToken claimSending() { return sendingOwners_.next(); }
    bool ownsSending(const OwnerToken &token) const { return !token.stale(); }
    OwnerToken claimSpeaking() { return speakingOwners_.next(); }
    bool ownsSpeaking(const OwnerToken &token) const { return !token.stale(); }

    // Conversation edits for use inside mutate().
    qsizetype indexOf(const ChatMessage *item) const;
    // Puts the replacement where the item stands; false when the item is gone.
    bool replace(const ChatMessage *item, ChatMessagePtr replacement);
    void removeLoading();

signals:
    // The input text was replaced by the model (a reset, a question taken back).
    void inputReplaced();

private:
    void reset(bool clearInput);

    toolkit::Generation sendingOwners_;
    toolkit::Generation speakingOwners_;
};
