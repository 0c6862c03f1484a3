#pragma once
// The one base of every button the program paints itself, so that all of them behave alike at
// the keyboard: Tab takes the focus and a click does not (a click never moves the focus away from
// where the player types); Space, Enter and Return press the focused button; the focus ring of
// the application's look shows around it (ui/kit/focus_ring.h); and assistive technology reads its
// text, else its tooltip, as its name.

#include <QAbstractButton>

class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void nameAfterTooltip();
    QString tooltipName_;  // the accessible name last taken from the tooltip
};
