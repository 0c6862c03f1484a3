/*
 * Encodes the text once, in the constructor, and draws the stored grid at each paint event. The
 * static modules() and paint() need no widget, so the same picture can be painted elsewhere.
 */
#include "ui/kit/qr_code_view.h"
#include "ui/kit/theme.h"

#include <QPainter>

#include <qrencode.h>

QrCodeView::QrCodeView(const QString &text, int side, QWidget *parent)
    : QWidget(parent), side_(side), modules_(modules(text))
{
    setFixedSize(side, side);
}

std::vector<std::vector<bool>> QrCodeView::modules(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    std::vector<std::vector<bool>> rows(code->width, std::vector<bool>(code->width));
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            rows[y][x] = code->data[y * code->width + x] & 1;
    // The rows hold copies of the bits, so the library's code can go now.
    QRcode_free(code);
    return rows;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), modules_);
}

void QrCodeView::paint(QPainter &painter, const QRect &box, const std::vector<std::vector<bool>> &modules)
{
    // Filled before the check, so a text that could not be encoded leaves a blank square.
    painter.fillRect(box, theme::color(theme::Role::surface));
    if (modules.empty())
        return;
    const int count = int(modules.size()) + 4;  // two modules of quiet zone on each side
    // Not rounded: 25 modules in a side of 200 give 200 / 29, about 6.9 pixels. The extra 0.3 on
    // each rectangle below overlaps its neighbour and hides seams between such cells.
    const qreal cell = qreal(std::min(box.width(), box.height())) / count;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::Role::shadow));
    for (size_t y = 0; y < modules.size(); ++y)
        for (size_t x = 0; x < modules.size(); ++x)
            if (modules[y][x])
                painter.drawRect(QRectF(box.x() + (x + 2) * cell, box.y() + (y + 2) * cell, cell + 0.3, cell + 0.3));
    painter.restore();
}
