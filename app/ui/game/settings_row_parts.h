#pragma once
// The small parts that the left column's settings rows (the opponent card, the stone-label row)
// are drawn with: a painted mark and a small label.

#include "ui/kit/theme.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <utility>

namespace settings_rows {

// A small painted mark: an icon of either set, or the human's stone.
class Mark : public QWidget {
public:
    Mark(int side, std::function<void(QPainter &, const QRectF &, const Mark &)> paint, QWidget *parent)
        : QWidget(parent), paint_(std::move(paint))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QRectF(rect()), *this);
    }

private:
    std::function<void(QPainter &, const QRectF &, const Mark &)> paint_;
};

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
