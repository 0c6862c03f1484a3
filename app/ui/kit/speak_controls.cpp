/*
 * Builds a row of two small icon buttons whose icons, tooltips and click handlers are settled
 * once, in the constructor, from the speaking flag and the two callbacks. Nothing here updates
 * them afterwards, so going from speaking to silent takes a new widget.
 */
#include "ui/kit/speak_controls.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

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

SpeakControls::SpeakControls(bool speaking, QVariantAnimation *pulse, const std::function<void()> &onReplay,
                             const std::function<void()> &onStop, QWidget *parent)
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
        // Without a pulse the sound wave simply stays at full strength. The pulse belongs to the
        // caller; the effect is the connection's context, so the link ends when the button and its
        // effect are destroyed.
        if (pulse) {
            auto *opacity = new QGraphicsOpacityEffect(replay_);
            // An animation that has no value yet would read as 0 and hide the icon, hence the 1.0.
            opacity->setOpacity(pulse->currentValue().isValid() ? pulse->currentValue().toReal() : 1.0);
            replay_->setGraphicsEffect(opacity);
            connect(pulse, &QVariantAnimation::valueChanged, opacity,
                    [opacity](const QVariant &v) { opacity->setOpacity(v.toReal()); });
        }
    } else {
        replay_->setIcon(makeIcon(Icon::speaker, onReplay ? accent : grey, 16));
        replay_->setToolTip(QStringLiteral("重听"));
        replay_->setEnabled(bool(onReplay));
        // The lambda holds its own copy of the callback, so the caller's may go out of scope.
        if (onReplay)
            connect(replay_, &QToolButton::clicked, this, [onReplay] { onReplay(); });
    }
    stop_->setToolTip(QStringLiteral("停止播放"));
    stop_->setIcon(makeIcon(Icon::stop, speaking ? accent : grey, 16));
    stop_->setEnabled(speaking && onStop);
    if (speaking && onStop)
        connect(stop_, &QToolButton::clicked, this, [onStop] { onStop(); });
}
