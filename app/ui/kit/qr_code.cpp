/*
 * Encodes a text into a square grid of modules and paints such a grid. A failed encoding gives a
 * matrix of size 0, for which paintQr() draws nothing.
 */
#include "ui/kit/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

QrMatrix encodeQr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)>
        code(QRcode_encodeData(static_cast<int>(bytes.size()),
                               reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M),
             &QRcode_free);
    QrMatrix matrix;
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.dark.resize(static_cast<size_t>(code->width) * code->width);
    // The lowest bit of each libqrencode byte is the module's colour; the higher bits are flags
    // and must be masked off.
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = code->data[i] & 1;
    return matrix;
}

void paintQr(QPainter &painter, const QRectF &box, const QrMatrix &matrix, const QColor &color)
{
    if (matrix.size == 0)
        return;
    const int modules = matrix.size + 2;
    // A 200 x 200 box at (0, 0) and 25 modules: 27 with the quiet zone, floor(200 / 27) = 7 pixels
    // each, a side of 189, and the first module at round(100 - 94.5) + 7 = 13.
    const qreal module = std::max<qreal>(1, std::floor(std::min(box.width(), box.height()) / modules));
    const qreal side = module * modules;
    const QPointF origin(std::round(box.center().x() - side / 2) + module,
                         std::round(box.center().y() - side / 2) + module);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.isDark(x, y))
                painter.drawRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module));
    painter.restore();
}
