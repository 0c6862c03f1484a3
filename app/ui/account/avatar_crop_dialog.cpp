// The avatar's crop dialog: the picked picture under a circular frame, moved and zoomed by the
// user, cropped square and uploaded.
#include "services/account/avatar_rules.h"
#include "services/backend/user_facing_error.h"
#include "services/config/app_config.h"
#include "toolkit/tasks.h"
#include "ui/account/profile_dialog.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

using kit::ActionButton;

// Shows the picture under a circular frame; drag moves it, the wheel zooms it. The frame always
// lies inside the picture, so every crop is a whole square of it.
class AvatarCropDialog::CropView : public QWidget {
public:
    // Three values describe the view: centre_ is the picture point under the frame's middle, in
    // picture pixels; scale_ is widget pixels per picture pixel; minScale_ is the scale at which
    // the shorter side just fills the frame. An 800 x 600 picture starts with scale 200 / 600 =
    // 0.333 and centre (400, 300). Unreadable bytes leave image_ null, and the view then paints
    // only its background.
    CropView(const QByteArray &bytes, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(240, 240);
        image_.loadFromData(bytes);
        if (!image_.isNull()) {
            minScale_ = frameSide() / std::min(image_.width(), image_.height());
            scale_ = minScale_;
            centre_ = QPointF(image_.width() / 2.0, image_.height() / 2.0);
        }
    }

    bool hasPicture() const { return !image_.isNull(); }

    // The square of the picture under the frame, or none when there is no picture.
    std::optional<QByteArray> crop() const
    {
        if (image_.isNull())
            return std::nullopt;
        // Dividing by the scale turns the frame's 200 widget pixels into picture pixels. At the
        // start scale of an 800 x 600 picture the side is 600 and the square runs from (100, 0) to
        // the bottom edge. toRect rounds to whole pixels, which can reach just past an edge, so
        // the result is cut to the picture.
        const qreal side = frameSide() / scale_;
        const QRect square =
            QRectF(centre_.x() - side / 2, centre_.y() - side / 2, side, side).toRect().intersected(image_.rect());
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image_.copy(square).save(&buffer, "PNG");
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), 12, 12);
        // The clip stays on for everything drawn below, so the picture and the dimming share the
        // rounded corners.
        p.setClipPath(rounded);
        p.fillRect(rect(), theme::color(theme::Role::text));
        if (image_.isNull())
            return;
        const QPointF middle(width() / 2.0, height() / 2.0);
        const QSizeF shown = QSizeF(image_.size()) * scale_;
        // Puts the picture point centre_ at the widget's middle. For 800 x 600 at the start scale
        // the top left corner is (120 - 133.3, 120 - 100) = (-13.3, 20) and the drawn size 266.7 x
        // 200.
        p.drawImage(QRectF(middle - centre_ * scale_, shown), image_);
        // Dim everything outside the circular frame.
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath circle;
        circle.addEllipse(middle, frameSide() / 2, frameSide() / 2);
        p.fillPath(outside.subtracted(circle), theme::color(theme::Role::shadow, 153));
        p.setPen(QPen(theme::color(theme::Role::onAccent, 220), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(circle);
    }
    void mousePressEvent(QMouseEvent *event) override { last_ = event->position(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The centre moves against the drag so that the picture follows the pointer. Dividing by
        // the scale keeps them together at any zoom: at scale 0.5 a drag of 10 pixels moves the
        // centre by 20 picture pixels.
        centre_ -= (event->position() - last_) / scale_;
        last_ = event->position();
        keepInside();
        update();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const qreal factor = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
        // The lower bound keeps the frame filled and the upper allows eight times that zoom: for a
        // shorter side of 600 the crop then still covers 75 picture pixels.
        scale_ = std::clamp(scale_ * factor, minScale_, minScale_ * 8);
        // Zooming out widens the part under the frame, so a centre that was valid near an edge may
        // have to move inwards.
        keepInside();
        update();
    }

private:
    qreal frameSide() const { return 200.0; }
    void keepInside()
    {
        // Half the frame in picture pixels is the least distance the centre must keep from each
        // edge. With 800 x 600 at the start scale it is 300: x may range from 300 to 500, while y
        // stays at 300.
        const qreal half = frameSide() / scale_ / 2;
        centre_.setX(std::clamp(centre_.x(), half, image_.width() - half));
        centre_.setY(std::clamp(centre_.y(), half, image_.height() - half));
    }

    QImage image_;
    qreal scale_ = 1;
    qreal minScale_ = 1;
    QPointF centre_;
    QPointF last_;
};

AvatarCropDialog::AvatarCropDialog(QByteArray bytes, AvatarUpload upload, QWidget *parent)
    : AccountDialog(parent), bytes_(std::move(bytes)), upload_(std::move(upload))
{
    setObjectName(QStringLiteral("avatarCropDialog"));
    setMaximumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);
    account_ui::TitleRow title =
        account_ui::titleRow(Icon::crop, QStringLiteral("裁剪头像"), this, QStringLiteral("crop"));
    close_ = title.close;
    // The close button and 取消 both finish with a null value, the same result as a dismissal, so
    // the caller sees no picture chosen.
    connect(close_, &QAbstractButton::clicked, this, [this] { finish(QVariant()); });
    column->addLayout(title.layout);
    // Reads the member because the constructor's parameter was already moved from. bytes_ is kept
    // afterwards for the fallback in onCropped.
    view_ = new CropView(bytes_, this);
    view_->setObjectName(QStringLiteral("cropView"));
    column->addWidget(view_, 0, Qt::AlignHCenter);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new ActionButton(QStringLiteral("取消"), ActionButton::Look::text);
    cancel_->setObjectName(QStringLiteral("cropCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(QVariant()); });
    actions->addWidget(cancel_);
    ok_ = new ActionButton(QStringLiteral("确定"), ActionButton::Look::filled);
    ok_->setObjectName(QStringLiteral("cropOk"));
    ok_->setMinimumSize(96, 40);
    connect(ok_, &QPushButton::clicked, this, &AvatarCropDialog::confirm);
    actions->addWidget(ok_);
    column->addLayout(actions);
    errorLine_ = kit::errorLine();
    column->addWidget(errorLine_);
    // Comes last because it uses ok_ and errorLine_, which have to exist by then.
    refresh();
}

void AvatarCropDialog::refresh()
{
    // Closing stays possible while the picture uploads: a late answer is dropped.
    ok_->setBusy(busy());
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    updateGeometry();
    emit stateChanged();
}

void AvatarCropDialog::confirm()
{
    // Stops a second upload from starting while one is under way.
    if (busy())
        return;
    cropping_ = true;
    refresh();
    std::optional<QByteArray> cropped = view_->crop();
    cropping_ = false;
    toolkit::startDetached(onCropped(std::move(cropped)), "avatar upload");
}

QCoro::Task<> AvatarCropDialog::onCropped(std::optional<QByteArray> cropped)
{
    // The user may have closed the dialog by now, and without an upload function there is nothing
    // to do with the crop.
    if (!shown() || !upload_)
        co_return;
    // A failed crop still uploads the centred square of the picture.
    const QByteArray bytes =
        cropped ? avatar_rules::resizeSquareToPng(*cropped) : avatar_rules::centerCropSquareToPng(bytes_);
    uploading_ = true;
    error_.reset();
    refresh();
    // After the wait the dialog may be deleted, or closed but not yet deleted. The pointer covers
    // the first case and shown() the second, and the pointer has to be tested first.
    QPointer<AvatarCropDialog> self(this);
    const AvatarUpload upload = upload_;  // the dialog may go away during the upload
    try {
        const QString url = co_await upload(bytes, QStringLiteral("avatar.png"));
        if (!self || !self->shown())
            co_return;
        // uploading_ stays set on success, so the button remains busy until the dialog is gone.
        finish(avatar_rules::pathFromUploadUrl(url, AppConfig::backendUrl()));
    } catch (const std::exception &error) {
        if (!self || !self->shown())
            co_return;
        // A failure keeps the dialog open with picture, position and zoom unchanged; clearing the
        // flag frees the button for another try.
        uploading_ = false;
        error_ = QStringLiteral("头像上传失败：") + failureText(error);
        refresh();
    }
}
