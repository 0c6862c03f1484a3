#pragma once
// The application's one progress ring: a faint track with a turning arc, running while shown.

#include "ui/kit/theme.h"

#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side, QWidget *parent = nullptr, QColor color = theme::color(theme::Role::accent));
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
