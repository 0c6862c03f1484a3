#pragma once
// The small label of the settings rows of the left column (the opponent card, the stone-label
// row).

#include "ui/kit/theme.h"

#include <QLabel>
#include <QWidget>

namespace settings_rows {

// A label in the rows' small type, in a colour of the theme.
template <typename Label = QLabel>
Label *smallLabel(const QString &text, QWidget *parent, theme::Role color = theme::Role::mutedText,
                  int weight = QFont::Normal, double px = 12.5)
{
    auto *label = new Label(text, parent);
    label->setFont(theme::font(label->font(), px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(color));
    label->setPalette(palette);
    return label;
}

}  // namespace settings_rows
