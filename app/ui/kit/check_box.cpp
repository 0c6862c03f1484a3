/*
 * Paints the whole box itself from the checked and enabled states, without the style's indicator;
 * the fixed 18-pixel square leaves a box of 16 after the margin.
 */
#include "ui/kit/check_box.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>

CheckBox::CheckBox(QWidget *parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    using theme::Role;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    constexpr qreal radius = 4;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(isEnabled() ? Role::accent : Role::accentMuted));
        p.drawRoundedRect(box, radius, radius);
        paintIcon(p, Icon::check, box.adjusted(2, 2, -2, -2), Role::onAccent);
    } else {
        p.setPen(QPen(theme::color(isEnabled() ? Role::borderStrong : Role::border), 1.5));
        p.setBrush(theme::color(Role::surface));
        // The outline is centred on its path, so the path moves in by half a pixel to keep the
        // 1.5-pixel stroke within the widget.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}
