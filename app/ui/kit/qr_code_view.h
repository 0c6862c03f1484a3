#pragma once
// A QR code of a text, painted black on white with a quiet margin (libqrencode).

#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(const QString &text, int side, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

    // The code's modules, row by row (true: dark); empty when the text cannot be encoded.
    static std::vector<std::vector<bool>> modules(const QString &text);
    // Paints a code's modules as the view shows them, into `box` (a square).
    static void paint(QPainter &painter, const QRect &box, const std::vector<std::vector<bool>> &modules);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int side_;
    std::vector<std::vector<bool>> modules_;
};
