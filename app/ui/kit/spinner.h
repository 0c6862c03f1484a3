#pragma once
// A small indeterminate progress ring.

#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side, QWidget *parent = nullptr, QColor color = QColor::fromRgba(0xFF1B6E4F));
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    int side_;
    QColor color_;
    int angle_ = 0;
    int timer_ = 0;
};
