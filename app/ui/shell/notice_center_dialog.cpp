/*
 * Shows the notices held by the shared notice service and sends the user's markings back to it. A
 * change in either of the service's lists queues one rebuild, which merges both, splits them by
 * their read flag and hands them to the model. Presses in the list arrive with a row and a
 * control, and start detached service calls. A timer started at construction marks everything read
 * unless the dialog is hidden first.
 */
#include "ui/shell/notice_center_dialog.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/labels.h"

#include "services/desktop/url_opener.h"
#include "services/notices/notice_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/row_list_view.h"
#include "ui/shell/notice_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

NoticeCenterDialog::NoticeCenterDialog(QWidget *parent, std::chrono::milliseconds markAllAfter) : QWidget(parent)
{
    setObjectName(QStringLiteral("noticeCenterDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 14, 12);
    layout->setSpacing(8);
    DialogTitle head = dialogTitle(Icon::bell, QStringLiteral("消息"));
    head.close->setObjectName(QStringLiteral("noticeClose"));
    connect(head.close, &QToolButton::clicked, this, [this] { kit::closeDialog(this); });
    QHBoxLayout *header = head.layout;
    markAll_ = kit::textButton(QStringLiteral("全部已读"));
    markAll_->setObjectName(QStringLiteral("noticeMarkAll"));
    connect(markAll_, &QPushButton::clicked, this,
            [] { toolkit::startDetached(NoticeService::instance().markAllRead(), "notices read"); });
    // Goes in before the last item of the title row, which stays at the end.
    header->insertWidget(header->count() - 1, markAll_);
    layout->addLayout(header);

    // As tall as the notices (at most 520): one notice leaves no empty band under it.
    setMaximumHeight(520);
    model_ = new NoticeListModel(this);
    delegate_ = new NoticeRowDelegate;
    list_ = new RowListView(delegate_);
    list_->setObjectName(QStringLiteral("noticeList"));
    list_->setModel(model_);
    connect(list_, &RowListView::controlActivated, this, &NoticeCenterDialog::rowPressed);
    layout->addWidget(list_, 1);
    empty_ = kit::label(QStringLiteral("没有消息"), 14, theme::Role::mutedText);
    empty_->setObjectName(QStringLiteral("noticeEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(160);
    layout->addWidget(empty_);

    NoticeService &service = NoticeService::instance();
    connect(&service.notices, &toolkit::ChangeNotifier::changed, this, &NoticeCenterDialog::scheduleRebuild);
    connect(&service.allNotices, &toolkit::ChangeNotifier::changed, this, &NoticeCenterDialog::scheduleRebuild);
    // Needs the model, the list, the empty label and the button made above, as it sets them all.
    // Running it before the refresh lets the dialog open with what the service already holds.
    rebuild();
    toolkit::startDetached(service.refreshAll(), "notice centre");
    markAllTimer_.setSingleShot(true);
    connect(&markAllTimer_, &QTimer::timeout, this,
            [] { toolkit::startDetached(NoticeService::instance().markAllRead(), "notices read"); });
    // The delay counts from construction, not from the first showing, and nothing here starts the
    // timer again after a hide.
    markAllTimer_.start(markAllAfter);
}

int NoticeCenterDialog::rowsMeasured() const
{
    return delegate_->measured();
}

void NoticeCenterDialog::hideEvent(QHideEvent *event)
{
    markAllTimer_.stop();  // closed: nothing is marked, even before the dialog is deleted
    QWidget::hideEvent(event);
}

void NoticeCenterDialog::scheduleRebuild()
{
    // The exchange returns the old flag: the first change of a turn gets false and queues the
    // rebuild, later ones get true and leave.
    if (std::exchange(rebuildPending_, true))
        return;
    // With this dialog as context, Qt drops the queued call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a change signalled during it queues another one.
            rebuildPending_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void NoticeCenterDialog::rebuild()
{
    const NoticeService &service = NoticeService::instance();
    markAll_->setVisible(!service.notices.value().isEmpty());
    QList<Notice> unread;
    QList<Notice> read;
    // Both halves keep the merged order: read A, unread B, read C gives B, then A and C.
    for (const Notice &notice : mergedNotices(service.notices.value(), service.allNotices.value()))
        (notice.read ? read : unread).append(notice);
    const bool empty = unread.isEmpty() && read.isEmpty();
    empty_->setVisible(empty);
    list_->setVisible(!empty);
    // Compared only after the visibility is set: with no notices at the first rebuild both sides
    // are empty, and the empty label must still appear.
    if (unread + read == model_->entries())
        return;  // the same list: the rows on screen stay as they are
    // The same place in the list: a notice marked read while the player looks further down does
    // not throw the list back to its top.
    const int scrolledTo = list_->verticalScrollBar()->value();
    model_->setNotices(unread, read);
    if (scrolledTo > 0) {
        // The reset leaves the scroll bar's range out of date, and setValue clamps to that range,
        // so the rows are laid out first. In a list that became shorter the position ends at the
        // new maximum.
        list_->doItemsLayout();
        list_->verticalScrollBar()->setValue(scrolledTo);
    }
}

void NoticeCenterDialog::rowPressed(const QModelIndex &index, int control)
{
    const NoticeListModel::Row &row = model_->row(index.row());
    if (row.section)
        return;
    // Copied, because the row belongs to the model and a rebuild replaces it.
    const Notice notice = row.notice;
    if (control == NoticeRowDelegate::details && notice.link && noticeOpensInBrowser(*notice.link)) {
        // A link that is not a web address is shown in the QR code but never opened from here.
        toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(*notice.link),
                               "notice link");
    } else if (control == NoticeRowDelegate::gotIt && !notice.read) {
        toolkit::startDetached(NoticeService::instance().markRead(notice), "notice read");
    }
}

QCoro::Task<> showNoticeCenterDialog(QWidget *context)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new NoticeCenterDialog());
}
