/*
 * Lays out one chat message according to its role and lets it grow in place. A caller asks
 * continuedBy() first and then passes grow() the whole message, not just the added piece. The
 * controls are replaced on each growth, while the label stays.
 */
#include "ui/chat/text_bubble.h"

#include "ui/chat/wrapped_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TextBubble::TextBubble(const TextMessage &message, QWidget *controls, QWidget *parent)
    : QWidget(parent), role_(message.role), text_(message.text)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new QFrame(this);
    inside_ = new QVBoxLayout(bubble);
    inside_->setContentsMargins(12, 8, 12, 8);
    inside_->setSpacing(4);
    label_ = wrappedLabel(message.text, bubble);
    label_->setObjectName(QStringLiteral("BubbleText"));
    inside_->addWidget(label_);
    if (role_ == ChatRole::user) {
        bubble->setObjectName(QStringLiteral("UserBubble"));
        bubble->setMaximumWidth(250);
        // The stretch in front pushes the question to the right edge.
        line->addStretch(1);
        line->addWidget(bubble);
    } else {
        bubble->setObjectName(QStringLiteral("AssistantBubble"));
        line->addWidget(bubble, 1);
    }
    // Comes after the label was added, so the controls land beneath it.
    setControls(controls);
}

bool TextBubble::continuedBy(const TextMessage &message) const
{
    // "Black" is continued by "Black leads" but not by "White leads"; an equal text also counts,
    // and an empty bubble accepts any text of its role.
    return message.role == role_ && message.text.startsWith(text_);
}

void TextBubble::grow(const TextMessage &message, QWidget *controls)
{
    text_ = message.text;
    label_->setText(text_);
    setControls(controls);
}

void TextBubble::setControls(QWidget *controls)
{
    if (controls_) {
        // Out of the bubble at once (a click may still be running inside it), deleted later.
        controls_->hide();
        controls_->setParent(nullptr);
        controls_->deleteLater();
    }
    // Null is allowed and leaves the bubble without controls.
    controls_ = controls;
    if (controls_)
        inside_->addWidget(controls_);
}
