#pragma once
// The support contact line: the WeChat ID with a copy button, the service hours and, when the
// backend gave one, the QR image that adds the contact.

#include "services/support/support_info.h"

#include <QWidget>

class QPushButton;

class QLabel;

class SupportContactLine : public QWidget {
    Q_OBJECT
public:
    // Shows the cached contact, or the built-in one while the fetch runs.
    explicit SupportContactLine(int qrSize, QWidget *parent = nullptr);

    const SupportInfo &shown() const { return info_; }

private:
    void display(const SupportInfo &info);
    QCoro::Task<> fetchAndShow();
    QCoro::Task<> loadQr(QString url);
    QCoro::Task<> copyId();

    int qrSize_;
    SupportInfo info_;
    QWidget *body_ = nullptr;
    // Made once and moved into each rebuilt body: it keeps its place in the order of Tab (a button
    // made anew after the fetch would come after every other control of the dialog).
    QPushButton *copy_ = nullptr;
};
