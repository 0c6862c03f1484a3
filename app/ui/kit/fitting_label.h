#pragma once
// One line of text that shows whole where it can: at its font's size when it fits, else at the
// largest smaller size down to a floor, and cut with an ellipsis only below that floor. The whole
// text is its tooltip (as plain text: it may carry outside words, such as a record's result).

#include <QLabel>

class FittingLabel : public QLabel {
public:
    explicit FittingLabel(qreal smallestPixelSize, QWidget *parent = nullptr);

    // Sets the text and its tooltip.
    void setFullText(const QString &text);
    // What the label draws at its present width, and in which font.
    QString shownText() const;
    QFont shownFont() const;

    // `font` when `text` fits in `width`; else the largest size, in half-pixel steps down to
    // `smallestPixelSize`, at which it fits; else that smallest size.
    static QFont fittedFont(const QFont &font, const QString &text, qreal width, qreal smallestPixelSize);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal smallest_;
};
