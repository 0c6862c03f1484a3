/*
 * Shows a support contact at once and replaces it when a fetched one arrives. The constructor
 * displays the cached or built-in details, and only without a cache does fetchAndShow run; each
 * display throws the old body away, builds a new one and, given an image URL, starts loadQr for
 * it. The tasks run detached and may outlive the widgets they began with, so they check a QPointer
 * after each wait before touching them.
 */
#include "ui/shell/support_contact_line.h"

#include "services/backend/public_fetch.h"
#include "toolkit/tasks.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SupportContactLine::SupportContactLine(int qrSize, QWidget *parent) : QWidget(parent), qrSize_(qrSize)
{
    setObjectName(QStringLiteral("supportContactLine"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    copy_ = new QPushButton(QStringLiteral("复制"), this);
    copy_->setObjectName(QStringLiteral("supportCopy"));
    copy_->setFlat(true);
    copy_->setCursor(Qt::PointingHandCursor);
    theme::setLook(copy_, "text");
    connect(copy_, &QPushButton::clicked, this, [this] { toolkit::startDetached(copyId(), "copy support id"); });
    const auto &cached = SupportContactService::instance().cached();
    display(cached.value_or(SupportInfo::builtIn()));
    // Comes after display because a QCoro task starts running at once: an answer that was ready
    // immediately would otherwise be overwritten by the built-in details.
    if (!cached)
        toolkit::startDetached(fetchAndShow(), "support contact");
}

QCoro::Task<> SupportContactLine::fetchAndShow()
{
    // The dialog may close during the fetch; afterwards only self tells whether this object still
    // exists.
    QPointer<SupportContactLine> self(this);
    const SupportInfo info = co_await SupportContactService::instance().fetch();
    if (self)
        self->display(info);
}

void SupportContactLine::display(const SupportInfo &info)
{
    // copyId reads info_, so the button copies the ID now on show, also after a rebuild.
    info_ = info;
    // Deleting a widget deletes its children, and copy_ sits in the old body's row after the first
    // display. On that first call body_ is null and the delete does nothing.
    copy_->setParent(this);  // out of the body that goes
    delete body_;
    body_ = new QWidget(this);
    layout()->addWidget(body_);

    // The contact row: icon, the ID (selectable), "复制", the hours.
    auto *row = new QWidget(body_);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    auto *icon = new QLabel(QStringLiteral("🎧"), row);
    theme::setLook(icon, "accent");
    rowLayout->addWidget(icon);
    auto *id = new QLabel(info.wechat, row);
    id->setTextFormat(Qt::PlainText);  // from the backend
    id->setObjectName(QStringLiteral("supportWechat"));
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = id->font();
    bold.setBold(true);
    id->setFont(bold);
    rowLayout->addWidget(id);
    rowLayout->addWidget(copy_);
    // Changing a widget's parent hides it, so the button has to be shown again.
    copy_->show();
    if (!info.hours.isEmpty()) {
        auto *hours = new QLabel(info.hours, row);
        hours->setTextFormat(Qt::PlainText);
        hours->setObjectName(QStringLiteral("supportHours"));
        hours->setWordWrap(true);
        theme::setLook(hours, "muted");
        QFont small = hours->font();
        small.setPointSizeF(small.pointSizeF() * 0.88);
        hours->setFont(small);
        rowLayout->addWidget(hours, 1);
    } else {
        // Fills the room the hours would take and keeps the ID and button together on the left.
        rowLayout->addStretch(1);
    }

    auto *bodyLayout = new QHBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(12);
    if (info.qrUrl.isEmpty()) {
        bodyLayout->addWidget(row, 1);
        return;
    }
    auto *qr = new QLabel(body_);
    qr->setObjectName(QStringLiteral("supportQr"));
    qr->setFixedSize(qrSize_, qrSize_);
    qr->hide();  // takes no room until the image is there
    bodyLayout->addWidget(qr, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *scan = new QLabel(QStringLiteral("手机微信「扫一扫」添加，一步到位"), body_);
    scan->setWordWrap(true);
    column->addWidget(scan);
    column->addWidget(row);
    column->addStretch(1);
    bodyLayout->addLayout(column, 1);
    // Started last, when the label that loadQr looks up by name is in the body.
    toolkit::startDetached(loadQr(info.qrUrl), "support contact image");
}

// The URL is taken by value, since a reference could dangle while the task waits.
QCoro::Task<> SupportContactLine::loadQr(QString url)
{
    // Watches the body and not the line: if display has rebuilt it meanwhile, the late image is
    // dropped and does not land in the new one. A living body also means its parent, and so
    // qrSize_, is still there.
    QPointer<QWidget> body(body_);
    const std::optional<QImage> image = co_await fetchNetworkImage(url);
    if (!body || !image)
        co_return;
    auto *qr = body->findChild<QLabel *>(QStringLiteral("supportQr"));
    if (!qr)
        co_return;
    // Keeps the proportions: with qrSize_ 120, an image of 300 x 150 becomes 120 x 60 inside the
    // square label.
    qr->setPixmap(QPixmap::fromImage(image->scaled(qrSize_, qrSize_, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    qr->show();
}

QCoro::Task<> SupportContactLine::copyId()
{
    QGuiApplication::clipboard()->setText(info_.wechat);
    showAppToast(QStringLiteral("已复制微信号，到微信「添加朋友」粘贴即可"), AppToastKind::success);
    // Nothing is awaited here; this makes the function a coroutine, so it can be started like the
    // other tasks.
    co_return;
}
