/*
 * Supplies the frame, heading and switch that settings are composed from. SettingsCard installs a
 * column layout and paints its background behind it; ToggleCard fills that same column and
 * forwards its switch's clicks as switched(). Values set from code go through setValue() and
 * produce no such signal, which lets an owner mirror outside state without a loop.
 */
#include "ui/game/settings_views.h"

#include "controller/game_controller.h"
#include "controller/status_banner_model.h"
#include "services/device/device_service.h"
#include "toolkit/tasks.h"
#include "ui/kit/labels.h"
#include "ui/kit/pill_switch.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 12);
    column_->setSpacing(8);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom inset is larger to leave room for the shadow: shifted down by 2, it ends 0.5 px
    // inside the widget and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1, -1.5, -2.5);
    // The faint shadow: two soft offsets under the card.
    for (int i = 2; i >= 1; --i) {
        // Both offsets overlap just below the card, so the shadow is denser there and fades
        // outwards. The card is filled afterwards and covers the rest.
        QPainterPath shade;
        shade.addRoundedRect(box.translated(0, i), 14, 14);
        p.fillPath(shade, theme::color(theme::Role::shadow, 8));
    }
    QPainterPath card;
    card.addRoundedRect(box, 14, 14);
    p.fillPath(card, theme::color(theme::Role::surface));
    p.setPen(QPen(theme::color(theme::Role::border), 1));
    p.drawPath(card);
}

QWidget *sectionLabel(Icon icon, const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = kit::iconLabel(icon, 18, theme::Role::accent, 1, box);
    mark->setObjectName(QStringLiteral("sectionIcon"));
    row->addWidget(mark);
    auto *text = new QLabel(title, box);
    text->setFont(theme::font(box->font(), 14, QFont::Bold));
    // The title takes the stretch, so the icon keeps its width at the left.
    row->addWidget(text, 1);
    return box;
}

ToggleCard::ToggleCard(const QString &title, const QString &subtitle, QWidget *parent) : SettingsCard(parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(kit::iconLabel(Icon::touch, 22, theme::Role::accent, 1, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, this);
    heading->setFont(theme::font(font(), 14, QFont::Bold));
    texts->addWidget(heading);
    auto *line = new QLabel(subtitle, this);
    line->setWordWrap(true);
    line->setFont(theme::font(font(), 12));
    theme::setLook(line, "muted");
    texts->addWidget(line);
    row->addLayout(texts, 1);
    toggle_ = new PillSwitch(title, this);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    column()->addLayout(row);
    // Bound to clicked, not toggled: setChecked() in setValue() would also send toggled, and a
    // refresh would then look like a choice. The signal carries the new checked state.
    connect(toggle_, &QAbstractButton::clicked, this, &ToggleCard::switched);
}

void ToggleCard::setValue(bool on)
{
    toggle_->setChecked(on);
}
