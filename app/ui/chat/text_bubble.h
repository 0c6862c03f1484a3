#pragma once
// A text bubble of the coach chat: the player's question on the right in the accent green, the
// coach's answer across the column with its read-aloud controls under it. An answer that streams
// grows in the bubble it started in: the view stays, only its text and controls are renewed.

#include "ui/chat/chat_messages.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

class TextBubble : public QWidget {
    Q_OBJECT
public:
    // `controls`: the read-aloud controls under an answer, or none (the bubble takes them).
    TextBubble(const TextMessage &message, QWidget *controls, QWidget *parent = nullptr);

    // Whether `message` continues this bubble: the same side, its text begins with this one's.
    bool continuedBy(const TextMessage &message) const;
    // Shows the continuing message's text with its new controls (the old ones go).
    void grow(const TextMessage &message, QWidget *controls);

private:
    void setControls(QWidget *controls);

    ChatRole role_;
    QString text_;
    QLabel *label_ = nullptr;
    QVBoxLayout *inside_ = nullptr;
    QWidget *controls_ = nullptr;
};
