#pragma once
// The coach chat's text in its bubbles and cards.

#include <QString>

class QLabel;
class QWidget;

// A text that wraps, shown as plain text (never as markup) and selectable with the mouse.
QLabel *wrappedLabel(const QString &text, QWidget *parent);
