#pragma once
// A QR code as a grid of modules (libqrencode), and its drawing with QPainter.

#include <QRectF>
#include <QString>

#include <vector>

class QColor;
class QPainter;

struct QrMatrix {
    int size = 0;            // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;  // row by row

    bool isDark(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

// The text as UTF-8 bytes at error correction level M.
QrMatrix encodeQr(const QString &text);

// Dark modules in `color` inside `box` (with a quiet zone of one module each side), whole pixels
// per module so that the code stays sharp.
void paintQr(QPainter &painter, const QRectF &box, const QrMatrix &matrix, const QColor &color);
