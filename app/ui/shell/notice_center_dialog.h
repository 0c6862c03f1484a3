#pragma once
// "消息": the notice centre. Lists the notices, unread first, shows a notice's link as a QR code,
// and marks everything read once it has been open for 5 s. The rows are built a batch at a time as
// the list is scrolled towards its end: a backend may send thousands of notices.

#include "services/notices/notices.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

class NoticeCenterDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCenterDialog(QWidget *parent = nullptr,
                                std::chrono::milliseconds markAllAfter = std::chrono::seconds(5));
    QSize sizeHint() const override { return {440, QWidget::sizeHint().height()}; }

    // How many rows are built at open and at each step further down the list.
    static constexpr int kRowsPerBatch = 20;

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The service's lists changed: one rebuild after the changes of this turn (a marking changes
    // both lists).
    void scheduleRebuild();
    void rebuild();
    // Builds rows until `count` are built (or all are).
    void buildRows(int count);
    // Builds the next batch when the end of what is built is less than a screen away.
    void buildMoreIfNearEnd();
    QWidget *noticeBody(const Notice &notice);

    QList<Notice> entries_;  // unread first, then read
    int unreadCount_ = 0;
    int built_ = 0;
    bool rebuildPending_ = false;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *list_ = nullptr;
    QPointer<QWidget> lastRow_;  // the last row built, shown at the next turn of the event loop
    QPushButton *markAll_ = nullptr;
    QTimer markAllTimer_;  // stops with the dialog: a centre closed sooner marks nothing
};

// Opens the centre modally (a click beside it closes it) and completes when it closes.
QCoro::Task<> showNoticeCenterDialog(QWidget *context);
