#pragma once
// Small views of the coach chat: a wrapped plain-text label and the win-rate bar.

#include <QWidget>

class QLabel;

// A text that wraps, shown as plain text (never as markup) and selectable with the mouse.
QLabel *wrappedLabel(const QString &text, QWidget *parent);

// Black's share dark on the left, White's light on the right, each with its percentage; neither
// side ever vanishes.
class WinrateBar : public QWidget {
    Q_OBJECT
public:
    explicit WinrateBar(double blackWinrate, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rate_;
};
