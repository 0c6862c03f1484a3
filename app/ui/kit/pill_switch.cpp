/*
 * Paints a checkable button as a pill with a knob, while toggling by mouse and keyboard comes from
 * the base classes.
 */
#include "ui/kit/pill_switch.h"

#include "ui/kit/theme.h"

#include <QPainter>

PillSwitch::PillSwitch(const QString &name, QWidget *parent) : PaintedButton(parent)
{
    setAccessibleName(name);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 26);
}

void PillSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::color(isChecked() ? theme::Role::accent : theme::Role::switchOff));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 6;
    // In the 44 x 26 widget the track is 42 x 24 and the knob 18 wide, so it starts at x = 4 when
    // off and 43 - 3 - 18 = 22 when on.
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setBrush(theme::color(theme::Role::surface));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}
