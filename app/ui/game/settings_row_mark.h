#pragma once
// The painted mark at the head of a settings row of the left column (the opponent card, the
// stone-label row).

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

}  // namespace settings_rows
