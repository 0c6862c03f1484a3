#pragma once
// The buttons of the game screen's controls: the control card's wide buttons, the icon-over-caption
// buttons of the left rail and the portrait action bar, the status chips and small round icon
// buttons. Disabled ones are drawn grey and ignore taps.

#include "ui/kit/icons.h"

#include "ui/kit/painted_button.h"

class CardButton : public PaintedButton {
    Q_OBJECT
public:
    enum class Style { primary, outline, danger };
    CardButton(Icon icon, Style style, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {100, 38}; }
    // Narrow enough that two side by side fit the 240-px left column.
    QSize minimumSizeHint() const override { return {40, 38}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    Style style_;
};

class RailButton : public PaintedButton {
    Q_OBJECT
public:
    RailButton(Icon icon, bool danger, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {60, 50}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    bool danger_;
};

// A pill faintly tinted green with a green icon and, unless compact, a bold green label; the label
// is always its tooltip.
class StatusChip : public PaintedButton {
    Q_OBJECT
public:
    StatusChip(Icon icon, const QString &label, QWidget *parent = nullptr);
    void setCompact(bool compact);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Icon icon_;
    bool compact_ = false;
};
