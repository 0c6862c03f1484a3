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
    QRcode_free(code);
    return rows;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(theme::Role::surface));
    if (modules_.empty())
        return;
    const int count = int(modules_.size()) + 4;  // two modules of quiet zone on each side
    const qreal cell = qreal(std::min(width(), height())) / count;
    p.setPen(Qt::NoPen);
    p.setBrush(theme::color(theme::Role::shadow));
    for (size_t y = 0; y < modules_.size(); ++y)
        for (size_t x = 0; x < modules_.size(); ++x)
            if (modules_[y][x])
                p.drawRect(QRectF((x + 2) * cell, (y + 2) * cell, cell + 0.3, cell + 0.3));
}
