#pragma once
// A QR code to scan with the phone: a white rounded box holding the code, the caption under it,
// and, once the session has expired, the code faded with "二维码已过期" and a "刷新" button.

#include "ui/kit/qr_code.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class QrPollView : public QWidget {
    Q_OBJECT
public:
    QrPollView(const QString &text, const QString &caption, bool expired, const std::function<void()> &refresh,
               QWidget *parent = nullptr);

    QString text() const { return text_; }
    bool expired() const { return expired_; }

private:
    class CodeBox;
    QString text_;
    bool expired_;
};
