#pragma once
// The application's one on/off switch: a 44 x 26 pill with a round white knob, the product green
// when on, warm grey when off, faded while disabled.

#include <QAbstractButton>

class PillSwitch : public QAbstractButton {
public:
    explicit PillSwitch(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
