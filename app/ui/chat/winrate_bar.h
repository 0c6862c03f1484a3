#pragma once
// The coach chat's win-rate bar, on the evaluation card.

#include <QWidget>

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
