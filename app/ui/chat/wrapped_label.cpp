/*
 * Makes a label with no fixed width, so the surrounding layout decides where lines break.
 */
#include "ui/chat/wrapped_label.h"

#include <QLabel>

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
