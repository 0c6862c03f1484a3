#pragma once
// The application's one on/off switch: a 44 x 26 pill with a round white knob, the product green
// when on, warm grey when off, faded while disabled.

#include "ui/kit/painted_button.h"

class PillSwitch : public PaintedButton {
public:
    // `name` is what the switch turns on and off, as assistive technology reads it (the row's title).
    explicit PillSwitch(const QString &name, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
