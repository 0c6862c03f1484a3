#include "ui/chat/chat_widgets.h"

#include "ui/chat/chat_messages.h"
#include "ui/kit/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace {

void drawIcon(QPainter &p, ChatIcon kind, QColor colour, qreal s)
{
    QPen pen(colour, std::max(1.2, s / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal u = s / 16;
    switch (kind) {
    case ChatIcon::discussion: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5 * u, 2 * u, 11 * u, 8 * u), 2.5 * u, 2.5 * u);
        p.drawPath(bubble);
        p.drawLine(QPointF(4 * u, 10 * u), QPointF(3 * u, 13 * u));
        p.drawLine(QPointF(3 * u, 13 * u), QPointF(7 * u, 10 * u));
        p.drawArc(QRectF(6 * u, 6 * u, 9 * u, 7 * u), 0, -180 * 16);
        break;
    }
    case ChatIcon::bulb:
        p.drawEllipse(QRectF(3.5 * u, 1.5 * u, 9 * u, 9 * u));
        p.drawLine(QPointF(6 * u, 12 * u), QPointF(10 * u, 12 * u));
        p.drawLine(QPointF(6.5 * u, 14.5 * u), QPointF(9.5 * u, 14.5 * u));
        break;
    case ChatIcon::trend: {
        QPainterPath line;
        line.moveTo(1.5 * u, 12.5 * u);
        line.lineTo(6 * u, 8 * u);
        line.lineTo(9 * u, 10.5 * u);
        line.lineTo(14.5 * u, 4 * u);
        p.drawPath(line);
        p.drawLine(QPointF(10.5 * u, 4 * u), QPointF(14.5 * u, 4 * u));
        p.drawLine(QPointF(14.5 * u, 4 * u), QPointF(14.5 * u, 8 * u));
        break;
    }
    case ChatIcon::speaker:
    case ChatIcon::soundWave: {
        QPainterPath body;
        body.moveTo(2 * u, 6 * u);
        body.lineTo(5 * u, 6 * u);
        body.lineTo(9 * u, 2.5 * u);
        body.lineTo(9 * u, 13.5 * u);
        body.lineTo(5 * u, 10 * u);
        body.lineTo(2 * u, 10 * u);
        body.closeSubpath();
        p.setBrush(colour);
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7 * u, 5 * u, 5 * u, 6 * u), -60 * 16, 120 * 16);
        if (kind == ChatIcon::soundWave)
            p.drawArc(QRectF(6 * u, 2.5 * u, 9 * u, 11 * u), -60 * 16, 120 * 16);
        break;
    }
    case ChatIcon::stop:
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(4 * u, 4 * u, 8 * u, 8 * u), 1.5 * u, 1.5 * u);
        break;
    case ChatIcon::info:
        p.drawEllipse(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
        p.drawLine(QPointF(8 * u, 7 * u), QPointF(8 * u, 11.5 * u));
        p.setBrush(colour);
        p.drawEllipse(QPointF(8 * u, 4.6 * u), 0.6 * u, 0.6 * u);
        break;
    case ChatIcon::enter:
        p.drawLine(QPointF(13 * u, 3 * u), QPointF(13 * u, 9 * u));
        p.drawLine(QPointF(13 * u, 9 * u), QPointF(3.5 * u, 9 * u));
        p.drawLine(QPointF(3.5 * u, 9 * u), QPointF(6.5 * u, 6 * u));
        p.drawLine(QPointF(3.5 * u, 9 * u), QPointF(6.5 * u, 12 * u));
        break;
    }
}

QToolButton *roundIconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(26, 26);
    button->setIconSize(QSize(16, 16));
    button->setProperty("look", QStringLiteral("roundIcon"));
    return button;
}

}  // namespace

QIcon chatIcon(ChatIcon kind, QColor colour, int size)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawIcon(painter, kind, colour, size);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

WinrateBar::WinrateBar(double blackWinrate, QWidget *parent) : QWidget(parent), rate_(std::clamp(blackWinrate, 0.0, 1.0))
{
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WinrateBar::sizeHint() const
{
    return {200, 18};
}

void WinrateBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [blackFlex, whiteFlex] = winrateFlex(rate_);
    const QRectF all = rect();
    const qreal split = all.width() * blackFlex / double(blackFlex + whiteFlex);
    QPainterPath clip;
    clip.addRoundedRect(all, all.height() / 2, all.height() / 2);
    p.setClipPath(clip);
    p.fillRect(QRectF(all.left(), all.top(), split, all.height()), theme::color(theme::Role::chartBlackSide));
    p.fillRect(QRectF(all.left() + split, all.top(), all.width() - split, all.height()), theme::color(theme::Role::chartWhiteSide));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(theme::color(theme::Role::onAccent));
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, percentText(rate_));
    p.setPen(theme::color(theme::Role::text));
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, percentText(1 - rate_));
}

SpeakControls::SpeakControls(bool speaking, QVariantAnimation *pulse, std::function<void()> onReplay, std::function<void()> onStop,
                             QWidget *parent)
    : QWidget(parent), speaking_(speaking), replay_(roundIconButton(this)), stop_(roundIconButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(replay_);
    row->addWidget(stop_);
    row->addStretch();

    const QColor accent = theme::color(theme::Role::accent);
    const QColor grey = theme::color(theme::Role::mutedText);
    if (speaking) {
        replay_->setIcon(chatIcon(ChatIcon::soundWave, accent));
        replay_->setToolTip(QStringLiteral("正在朗读"));
        if (pulse) {
            auto *opacity = new QGraphicsOpacityEffect(replay_);
            opacity->setOpacity(pulse->currentValue().isValid() ? pulse->currentValue().toReal() : 1.0);
            replay_->setGraphicsEffect(opacity);
            connect(pulse, &QVariantAnimation::valueChanged, opacity, [opacity](const QVariant &v) { opacity->setOpacity(v.toReal()); });
        }
    } else {
        replay_->setIcon(chatIcon(ChatIcon::speaker, onReplay ? accent : grey));
        replay_->setToolTip(QStringLiteral("重听"));
        replay_->setEnabled(bool(onReplay));
        if (onReplay)
            connect(replay_, &QToolButton::clicked, this, [onReplay] { onReplay(); });
    }
    stop_->setToolTip(QStringLiteral("停止播放"));
    stop_->setIcon(chatIcon(ChatIcon::stop, speaking ? accent : grey));
    stop_->setEnabled(speaking && onStop);
    if (speaking && onStop)
        connect(stop_, &QToolButton::clicked, this, [onStop] { onStop(); });
}
