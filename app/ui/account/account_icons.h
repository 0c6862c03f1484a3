#pragma once
// The account dialogs' line icons, drawn with QPainter into a square box.

#include <QColor>
#include <QRectF>

class QPainter;

namespace account_icons {

void person(QPainter &p, const QRectF &box, const QColor &color);       // head and shoulders
void personCircle(QPainter &p, const QRectF &box, const QColor &color); // the same in a ring
void lock(QPainter &p, const QRectF &box, const QColor &color);
void cake(QPainter &p, const QRectF &box, const QColor &color);
void calendar(QPainter &p, const QRectF &box, const QColor &color);
void camera(QPainter &p, const QRectF &box, const QColor &color);
void crop(QPainter &p, const QRectF &box, const QColor &color);
void qr(QPainter &p, const QRectF &box, const QColor &color);
void warning(QPainter &p, const QRectF &box, const QColor &color);
void chevronRight(QPainter &p, const QRectF &box, const QColor &color);
void chevronLeft(QPainter &p, const QRectF &box, const QColor &color);
void clear(QPainter &p, const QRectF &box, const QColor &color);
void openInNew(QPainter &p, const QRectF &box, const QColor &color);
void refresh(QPainter &p, const QRectF &box, const QColor &color);
void wechat(QPainter &p, const QRectF &box, const QColor &color);  // two speech bubbles

}  // namespace account_icons
