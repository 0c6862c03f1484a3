/*
 * Shows one avatar value at a fixed square size. setValue stores the value and starts a load,
 * which for an image address fetches in the background and repaints when the picture arrives.
 * Painting picks the first that applies: loaded image, text avatar, fallback; so the fallback also
 * stands in while an image is loading.
 */
#include "ui/account/avatar_widget.h"
#include "ui/kit/theme.h"

#include "services/account/avatar_rules.h"
#include "services/backend/public_fetch.h"
#include "services/config/app_config.h"
#include "toolkit/tasks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

AvatarView::AvatarView(std::optional<QString> value, Fallback fallback, int size, QColor background,
                       std::optional<qreal> borderRadius, QWidget *parent)
    : QWidget(parent), fallback_(std::move(fallback)), size_(size), background_(background), borderRadius_(borderRadius)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setValue(std::move(value));
}

AvatarView::~AvatarView() = default;

void AvatarView::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    load();
    update();
}

void AvatarView::load()
{
    // Advancing makes the tokens of earlier loads stale, and clearing the image keeps the former
    // avatar from showing under the new value.
    generation_.advance();
    image_ = QImage();
    address_ =
        avatar_rules::isImageAvatar(value_) ? avatar_rules::imageUrl(*value_, AppConfig::backendUrl()) : QString();
    if (address_.isEmpty())
        return;
    // The public fetch's size and time limits: an avatar address answering without end must not
    // take the memory with it.
    auto fetch = [](QPointer<AvatarView> self, toolkit::Generation::Token load, QString address) -> QCoro::Task<> {
        const std::optional<QImage> image = co_await fetchNetworkImage(address);
        // Dropped when the widget is gone, a newer value has been set or the fetch brought
        // nothing; in the last case the fallback stays.
        if (!self || load.stale() || !image)
            co_return;
        self->image_ = *image;
        self->update();
    };
    // The lambda captures nothing and gets all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would end with the lambda when this function returns.
    toolkit::startDetached(fetch(this, generation_.take(), address_), "头像");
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
        // Centred, with the excess falling outside the clip: a 400 x 200 image in a box of 40 is
        // scaled to 80 x 40 and drawn from x = 20 - 40 = -20.
        p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image_);
        return;
    }
    if (avatar_rules::isTextAvatar(value_)) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawEllipse(box);
        QFont f = font();
        // A size of 40 gives letters of 24 pixels. The lower bound is there because setPixelSize
        // needs a value above zero.
        f.setPixelSize(std::max(1, static_cast<int>(size_ * 0.6)));
        p.setFont(f);
        p.setPen(theme::color(theme::Role::text));
        p.drawText(box, Qt::AlignCenter, *value_);
        return;
    }
    // Calling an empty std::function would throw, so a view without a fallback simply stays
    // transparent.
    if (fallback_)
        fallback_(p, box);
}
