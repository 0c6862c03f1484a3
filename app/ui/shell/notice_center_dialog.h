#pragma once
// "消息": the notice centre. Lists the notices, unread first, shows a notice's link as a QR code,
// and marks everything read once it has been open for 5 s. The notices are a list model painted by
// a delegate (notice_list.h): a backend may send thousands, and only the rows in sight cost
// anything to draw, however far the list is scrolled.

#include "services/notices/notices.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>

#include <chrono>

class NoticeListModel;
class NoticeRowDelegate;
class QLabel;
class QModelIndex;
class QPushButton;
class RowListView;

class NoticeCenterDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCenterDialog(QWidget *parent = nullptr,
                                std::chrono::milliseconds markAllAfter = std::chrono::seconds(5));
    QSize sizeHint() const override { return {440, QWidget::sizeHint().height()}; }

    const NoticeListModel *notices() const { return model_; }
    // How many times a notice's texts were laid out to measure its row: once a notice, and again
    // only for a notice whose texts changed or at another width.
    int rowsMeasured() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // The service's lists changed: one rebuild after the changes of this turn (a marking changes
    // both lists).
    void scheduleRebuild();
    void rebuild();
    void rowPressed(const QModelIndex &index, int control);

    bool rebuildPending_ = false;
    NoticeListModel *model_ = nullptr;
    NoticeRowDelegate *delegate_ = nullptr;
    RowListView *list_ = nullptr;
    QLabel *empty_ = nullptr;
    QPushButton *markAll_ = nullptr;
    QTimer markAllTimer_;  // stops with the dialog: a centre closed sooner marks nothing
};

// Opens the centre modally (a click beside it closes it) and completes when it closes.
QCoro::Task<> showNoticeCenterDialog(QWidget *context);
