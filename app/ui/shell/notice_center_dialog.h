#pragma once
// "消息": the notice centre. Lists the notices, unread first, shows a notice's link as a QR code,
// and marks everything read once it has been open for 5 s.

#include "services/notices/notices.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QPushButton;
class QVBoxLayout;

class NoticeCenterDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCenterDialog(QWidget *parent = nullptr,
                                std::chrono::milliseconds markAllAfter = std::chrono::seconds(5));
    QSize sizeHint() const override { return {440, QWidget::sizeHint().height()}; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    QWidget *noticeBody(const Notice &notice);

    QVBoxLayout *list_ = nullptr;
    QPushButton *markAll_ = nullptr;
    QTimer markAllTimer_;  // stops with the dialog: a centre closed sooner marks nothing
};

// Opens the centre modally (a click beside it closes it) and completes when it closes.
QCoro::Task<> showNoticeCenterDialog(QWidget *context);
