/*
 * Paints a win rate as one rounded strip, dark for Black and light for White. The rate is set at
 * construction and has no setter, so a new value needs a new bar.
 */
#include "ui/chat/winrate_bar.h"

#include "ui/chat/chat_messages.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

WinrateBar::WinrateBar(double blackWinrate, QWidget *parent)
    : QWidget(parent), rate_(std::clamp(blackWinrate, 0.0, 1.0))
{
    setFixedHeight(18);
    // The width follows the layout, and the 200 of sizeHint() is merely a preference.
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
    // Shares of 1 and 4 on a width of 200 put the split at 40.
    const qreal split = all.width() * blackFlex / double(blackFlex + whiteFlex);
    QPainterPath clip;
    clip.addRoundedRect(all, all.height() / 2, all.height() / 2);
    // Both rectangles are cut to the rounded outline.
    p.setClipPath(clip);
    p.fillRect(QRectF(all.left(), all.top(), split, all.height()), theme::color(theme::Role::chartBlackSide));
    p.fillRect(QRectF(all.left() + split, all.top(), all.width() - split, all.height()),
               theme::color(theme::Role::chartWhiteSide));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(theme::color(theme::Role::onAccent));
    // The percentages come from the rate itself, not from the shares that place the split.
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, percentText(rate_));
    p.setPen(theme::color(theme::Role::text));
    p.drawText(all.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, percentText(1 - rate_));
}
