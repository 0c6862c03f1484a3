#pragma once
// A word-wrapped label whose lines are balanced: it wraps at the narrowest width that needs no
// more lines than its full width does, so no line is left holding a word or two ("看。", "D16").
// The spare width becomes a margin on the right, or on both sides when the text is centred.

#include <QLabel>

class BalancedLabel : public QLabel {
public:
    explicit BalancedLabel(const QString &text, QWidget *parent = nullptr);

    // The width (at most `width`) at which `text` wraps into as few lines as at `width`, narrowest
    // first; `width` itself when the text fits on one line. Each paragraph (a line of `text`)
    // keeps its own line count.
    static int balancedWidth(const QString &text, const QFont &font, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// `text` with every name in 「」 (a button, a menu entry) kept on one line when it wraps: word
// joiners between its characters and no-break spaces for its spaces. Shown, it reads the same.
QString keepNamesWhole(const QString &text);

// `phrase` kept on one line when it wraps (word joiners between its characters, no-break spaces
// for its spaces): a text made of such phrases breaks only between them.
QString keepWhole(const QString &phrase);
