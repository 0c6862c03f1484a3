#include "ui/shell/notice_center_dialog.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/labels.h"

#include "services/desktop/url_opener.h"
#include "services/notices/notice_service.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/qr_code_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

QWidget *tag(const Notice &notice)
{
    QString text = QStringLiteral("通知");
    theme::Role color = theme::Role::accent;
    if (notice.type == QLatin1String("ad")) {
        text = QStringLiteral("广告");
        color = theme::Role::mutedText;
    } else if (notice.type == QLatin1String("activity")) {
        text = QStringLiteral("活动");
    }
    auto *label = kit::label(text, 11, color, QFont::DemiBold);
    label->setObjectName(QStringLiteral("noticeTag"));
    label->setProperty("quiet", notice.type == QLatin1String("ad"));
    return label;
}

bool opensInBrowser(const QString &link)
{
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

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
    header->insertWidget(header->count() - 1, markAll_);
    layout->addLayout(header);

    // As tall as the notices (at most 520): one notice leaves no empty band under it.
    setMaximumHeight(520);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    column->addLayout(list_);
    column->addStretch(1);
    scroll_ = fittingScroll(content);
    layout->addWidget(scroll_, 1);
    QScrollBar *bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NoticeCenterDialog::buildMoreIfNearEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &NoticeCenterDialog::buildMoreIfNearEnd);
    // Rows that still fit without scrolling change no range: the content's new size says it.
    content->installEventFilter(this);

    NoticeService &service = NoticeService::instance();
    connect(&service.notices, &toolkit::ChangeNotifier::changed, this, &NoticeCenterDialog::scheduleRebuild);
    connect(&service.allNotices, &toolkit::ChangeNotifier::changed, this, &NoticeCenterDialog::scheduleRebuild);
    rebuild();
    toolkit::startDetached(service.refreshAll(), "notice centre");
    markAllTimer_.setSingleShot(true);
    connect(&markAllTimer_, &QTimer::timeout, this,
            [] { toolkit::startDetached(NoticeService::instance().markAllRead(), "notices read"); });
    markAllTimer_.start(markAllAfter);
}

void NoticeCenterDialog::hideEvent(QHideEvent *event)
{
    markAllTimer_.stop();  // closed: nothing is marked, even before the dialog is deleted
    QWidget::hideEvent(event);
}

bool NoticeCenterDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_->widget() && event->type() == QEvent::Resize)
        buildMoreIfNearEnd();
    return QWidget::eventFilter(watched, event);
}

void NoticeCenterDialog::scheduleRebuild()
{
    if (std::exchange(rebuildPending_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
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
    for (const Notice &notice : mergedNotices(service.notices.value(), service.allNotices.value()))
        (notice.read ? read : unread).append(notice);
    QList<Notice> entries = unread + read;
    if (list_->count() > 0 && entries == entries_)
        return;  // the same list: the rows on screen stay as they are
    // As many rows as were built before, and the same place in the list: a notice marked read
    // while the player looks further down does not throw the list back to its top.
    const int keep = std::max(built_, kRowsPerBatch);
    const int scrolledTo = scroll_->verticalScrollBar()->value();
    kit::clearLayout(list_);
    entries_ = std::move(entries);
    unreadCount_ = int(unread.size());
    built_ = 0;
    lastRow_ = nullptr;
    if (entries_.isEmpty()) {
        auto *empty = kit::label(QStringLiteral("没有消息"), 14, theme::Role::mutedText);
        empty->setObjectName(QStringLiteral("noticeEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        list_->addWidget(empty);
        return;
    }
    buildRows(keep);
    if (scrolledTo > 0) {
        // Once the new rows are laid out.
        QMetaObject::invokeMethod(
            this, [this, scrolledTo] { scroll_->verticalScrollBar()->setValue(scrolledTo); }, Qt::QueuedConnection);
    }
}

void NoticeCenterDialog::buildRows(int count)
{
    const int end = std::min(count, int(entries_.size()));
    for (; built_ < end; ++built_) {
        const Notice &notice = entries_[built_];
        if (built_ == unreadCount_) {
            // The read ones follow under a section line.
            auto *section = new QWidget;
            auto *sectionRow = new QHBoxLayout(section);
            sectionRow->setContentsMargins(0, 12, 0, 4);
            auto *sectionLabel =
                kit::label(unreadCount_ == 0 ? QStringLiteral("读过的") : QStringLiteral("以下是读过的"), 11,
                           theme::Role::mutedText);
            sectionLabel->setObjectName(QStringLiteral("noticeReadSection"));
            sectionRow->addWidget(sectionLabel);
            sectionRow->addWidget(kit::divider(), 1, Qt::AlignVCenter);
            list_->addWidget(section);
        } else if (built_ > 0) {
            list_->addWidget(kit::divider());
        }
        QWidget *body = noticeBody(notice);
        if (notice.read) {
            auto *faded = new QGraphicsOpacityEffect(body);
            faded->setOpacity(0.55);
            body->setGraphicsEffect(faded);
        }
        list_->addWidget(body);
        lastRow_ = body;
    }
}

void NoticeCenterDialog::buildMoreIfNearEnd()
{
    if (built_ >= entries_.size())
        return;
    // Rows added to a shown list appear at the next turn of the event loop, and only then take
    // their room: until then the content's size still leaves out the last batch, and a slow
    // machine would build batch after batch on that stale geometry. Nothing is judged before the
    // list is laid out either.
    const int seen = scroll_->viewport()->height();
    if ((lastRow_ && lastRow_->isHidden()) || seen == 0)
        return;
    // By the content's own height: it is resized before the scroll bar's range follows.
    // Also when nothing scrolls yet: the built rows do not fill the dialog.
    const int below = scroll_->widget()->height() - scroll_->verticalScrollBar()->value() - seen;
    if (below <= seen)
        buildRows(built_ + kRowsPerBatch);
}

QWidget *NoticeCenterDialog::noticeBody(const Notice &notice)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("noticeBody"));
    body->setProperty("noticeId", notice.id);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(2, 10, 2, 10);
    column->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    if (notice.type != QLatin1String("system"))
        first->addWidget(tag(notice));
    auto *title = kit::label(notice.title, 14, theme::Role::onSurface, QFont::Bold);
    title->setWordWrap(true);
    first->addWidget(title, 1);
    if (notice.time)
        first->addWidget(kit::label(QStringLiteral("%1-%2")
                                        .arg(notice.time->date().month())
                                        .arg(notice.time->date().day(), 2, 10, QLatin1Char('0')),
                                    11, theme::Role::mutedText),
                         0, Qt::AlignTop);
    column->addLayout(first);
    if (!notice.content.isEmpty()) {
        auto *content = kit::label(notice.content, 13, theme::Role::mutedText);
        content->setWordWrap(true);
        column->addWidget(content);
    }
    if (notice.link) {
        auto *qrRow = new QHBoxLayout;
        qrRow->setSpacing(10);
        auto *frame = new QWidget;
        frame->setObjectName(QStringLiteral("noticeQrFrame"));
        frame->setAttribute(Qt::WA_StyledBackground);
        auto *frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(4, 4, 4, 4);
        auto *qr = new QrCodeView(*notice.link, 76);
        qr->setObjectName(QStringLiteral("noticeQr"));
        frameLayout->addWidget(qr);
        qrRow->addWidget(frame);
        auto *hint = kit::label(QStringLiteral("用手机扫一扫，直接在手机上打开"), 12, theme::Role::mutedText);
        hint->setWordWrap(true);
        qrRow->addWidget(hint, 1);
        column->addLayout(qrRow);
    }
    // A link that is not a web address is shown in the QR code but never opened from here.
    const bool canOpen = notice.link && opensInBrowser(*notice.link);
    if (canOpen || !notice.read) {
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        if (canOpen) {
            auto *details = kit::textButton(QStringLiteral("查看详情"));
            details->setObjectName(QStringLiteral("noticeDetails"));
            const QString link = *notice.link;
            connect(details, &QPushButton::clicked, body, [link] {
                toolkit::startDetached([](QString url) -> QCoro::Task<> { co_await openExternalUrl(url); }(link),
                                       "notice link");
            });
            actions->addWidget(details);
        }
        if (!notice.read) {
            auto *gotIt = kit::textButton(QStringLiteral("知道了"));
            gotIt->setObjectName(QStringLiteral("noticeGotIt"));
            connect(gotIt, &QPushButton::clicked, body,
                    [notice] { toolkit::startDetached(NoticeService::instance().markRead(notice), "notice read"); });
            actions->addWidget(gotIt);
        }
        column->addLayout(actions);
    }
    return body;
}

QCoro::Task<> showNoticeCenterDialog(QWidget *context)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    if (!navigator)
        co_return;
    co_await navigator->push(new NoticeCenterDialog());
}
