#include "ui/account/avatar_widget.h"

#include "services/config/app_config.h"
#include "toolkit/app_scoped.h"
#include "ui/account/avatar_rules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace {

QNetworkAccessManager &network()
{
    return toolkit::appScoped([] { return new QNetworkAccessManager; });
}

}  // namespace

AvatarView::AvatarView(std::optional<QString> value, Fallback fallback, int size, QColor background,
                       std::optional<qreal> borderRadius, QWidget *parent)
    : QWidget(parent), fallback_(std::move(fallback)), size_(size), background_(background), borderRadius_(borderRadius)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setValue(std::move(value));
}

AvatarView::~AvatarView()
{
    if (reply_)
        reply_->abort();
}

void AvatarView::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    load();
    update();
}

void AvatarView::setFallback(Fallback fallback)
{
    fallback_ = std::move(fallback);
    update();
}

void AvatarView::load()
{
    if (reply_) {
        reply_->abort();
        reply_ = nullptr;
    }
    image_ = QImage();
    address_ = avatar_rules::isImageAvatar(value_) ? avatar_rules::imageUrl(*value_, AppConfig::backendUrl()) : QString();
    if (address_.isEmpty())
        return;
    QNetworkRequest request{QUrl(address_)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network().get(request);
    reply_ = reply;
    const QString address = address_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        if (reply != reply_ || address != address_)
            return;
        reply_ = nullptr;
        QImage image;
        if (reply->error() == QNetworkReply::NoError && image.loadFromData(reply->readAll())) {
            image_ = image;
            update();
        }
    });
}

void AvatarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, size_, size_);
    if (!image_.isNull()) {
        QPainterPath clip;
        if (borderRadius_)
            clip.addRoundedRect(box, *borderRadius_, *borderRadius_);
        else
            clip.addEllipse(box);
        p.setClipPath(clip);
        // Cover: the image fills the square, its middle kept.
        const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image_);
        return;
    }
    if (avatar_rules::isTextAvatar(value_)) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawEllipse(box);
        QFont f = font();
        f.setPixelSize(std::max(1, static_cast<int>(size_ * 0.6)));
        p.setFont(f);
        p.setPen(QColor(0x2a, 0x2e, 0x2a));
        p.drawText(box, Qt::AlignCenter, *value_);
        return;
    }
    if (fallback_)
        fallback_(p, box);
}
