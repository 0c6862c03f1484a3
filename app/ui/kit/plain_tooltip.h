#pragma once
// Tooltips that carry outside text (a nickname, an identity, an error message, an address). Qt
// renders a tooltip as rich text whenever it looks like markup, which would load the images and
// files it names: such a text is escaped and shown as the words it is.

#include <QString>

// The text itself when it cannot be taken for markup; else its escaped form, as a paragraph.
QString plainToolTip(const QString &text);
