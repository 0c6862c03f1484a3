#pragma once
// An on/off switch: a 44 x 26 pill with a round white knob, in one colour when on and another when off.

#include <QAbstractButton>
#include <QColor>

class PillSwitch : public QAbstractButton {
public:
    PillSwitch(QColor onColor, QColor offColor, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor on_;
    QColor off_;
};
