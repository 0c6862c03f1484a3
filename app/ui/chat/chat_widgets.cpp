/*
 * Builds the small views that chat items are made of: a text label, the win-rate strip and the two
 * read-aloud buttons. The strip is painted from one stored rate, Black's, and White's share is
 * what remains. The read-aloud buttons get their icons, tooltips and click connections in the
 * constructor, according to whether speech is running and which callbacks were given.
 */
#include "ui/chat/chat_widgets.h"

#include "ui/chat/chat_messages.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The 16-pixel icon leaves 5 pixels free on each side of the 26-pixel button. The "look" property
// is something a style sheet can select on.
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

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The clamp keeps both shares within range when painting: 1.2 becomes 1.0, and White's percentage
// then comes from 0.
WinrateBar::WinrateBar(double blackWinrate, QWidget *parent)
    : QWidget(parent), rate_(std::clamp(blackWinrate, 0.0, 1.0))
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
    // Shares of 3 and 1 on a bar 200 wide put the split at 150.
    const qreal split = all.width() * blackFlex / double(blackFlex + whiteFlex);
    QPainterPath clip;
    clip.addRoundedRect(all, all.height() / 2, all.height() / 2);
    // The clip rounds the outer ends, so both sides can be filled as plain rectangles that meet in
    // a straight edge.
    p.setClipPath(clip);
    p.fillRect(QRectF(all.left(), all.top(), split, all.height()), theme::color(theme::Role::chartBlackSide));
    p.fillRect(QRectF(all.left() + split, all.top(), all.width() - split, all.height()),
               theme::color(theme::Role::chartWhiteSide));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(theme::color(theme::Role::onAccent));
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, percentText(rate_));
    // The pen changes between the two texts because each one stands on a different background.
    p.setPen(theme::color(theme::Role::text));
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, percentText(1 - rate_));
}

SpeakControls::SpeakControls(bool speaking, QVariantAnimation *pulse, std::function<void()> onReplay,
                             std::function<void()> onStop, QWidget *parent)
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
        replay_->setIcon(makeIcon(Icon::soundWave, accent, 16));
        replay_->setToolTip(QStringLiteral("正在朗读"));
        if (pulse) {
            auto *opacity = new QGraphicsOpacityEffect(replay_);
            // An animation with no current value yet gives an invalid variant; the icon then
            // starts fully opaque.
            opacity->setOpacity(pulse->currentValue().isValid() ? pulse->currentValue().toReal() : 1.0);
            replay_->setGraphicsEffect(opacity);
            // The effect is the connection's context object, so the connection ends with it and
            // the animation may outlive these controls.
            connect(pulse, &QVariantAnimation::valueChanged, opacity,
                    [opacity](const QVariant &v) { opacity->setOpacity(v.toReal()); });
        }
    } else {
        replay_->setIcon(makeIcon(Icon::speaker, onReplay ? accent : grey, 16));
        replay_->setToolTip(QStringLiteral("重听"));
        // Without a replay callback the button is grey, disabled and unconnected; calling an empty
        // std::function would throw.
        replay_->setEnabled(bool(onReplay));
        if (onReplay)
            connect(replay_, &QToolButton::clicked, this, [onReplay] { onReplay(); });
    }
    stop_->setToolTip(QStringLiteral("停止播放"));
    stop_->setIcon(makeIcon(Icon::stop, speaking ? accent : grey, 16));
    // Stopping needs both running speech and a callback.
    stop_->setEnabled(speaking && onStop);
    if (speaking && onStop)
        connect(stop_, &QToolButton::clicked, this, [onStop] { onStop(); });
}
