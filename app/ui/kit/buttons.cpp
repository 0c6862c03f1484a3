/*
 * Builds the kit's buttons, some as plain Qt buttons given a style-sheet look, others as classes
 * that keep or draw their own state. ActionButton holds its label apart from the shown text, so
 * that setBusy can blank the text and later restore it. IconButton's setters only store a value
 * and ask for a repaint; colours and sizes are worked out in paintEvent. stepButton and
 * iconTextButton return a button that has no icon yet: setToolButtonEnabled has to be called
 * afterwards, and draws it from the icon number stored on the button.
 */
#include "ui/kit/buttons.h"

#include "ui/kit/labels.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"

#include <QPainter>

namespace kit {

QPushButton *textButton(const QString &text, bool quiet, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font(13));
    theme::setLook(button, quiet ? "quiet" : "text");
    return button;
}

QIcon buttonIcon(Icon icon, theme::Role color)
{
    return makeIcon(icon, theme::color(color), 24, 0, theme::color(theme::Role::disabledText));
}

ActionButton::ActionButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent), label_(text), look_(look)
{
    setCursor(Qt::PointingHandCursor);
    setFont(kit::font(14, QFont::DemiBold));
    // The minimum height is chosen here alone, so a later setLook changes the style but keeps the
    // height of the first look.
    setMinimumHeight(look == Look::text ? 28 : 40);
    restyle();
}

void ActionButton::setLook(Look look)
{
    look_ = look;
    restyle();
}

void ActionButton::setLabel(const QString &text)
{
    // While busy the new label is only remembered; setBusy(false) puts it on the button.
    label_ = text;
    if (!busy_)
        setText(text);
}

void ActionButton::restyle()
{
    switch (look_) {
    case Look::filled:
        theme::setLook(this, "primary");
        break;
    case Look::danger:
        theme::setLook(this, "danger");
        break;
    case Look::outlined:
        theme::setLook(this, "secondary");
        break;
    case Look::text:
        theme::setLook(this, "text");
        break;
    }
}

void ActionButton::setBusy(bool busy)
{
    busy_ = busy;
    // Leaving the busy state enables the button, whatever its enabled state was before.
    setEnabled(!busy);
    if (busy) {
        // The spinner is made at the first busy call and reused after that, as a child that goes
        // with the button.
        if (!spinner_) {
            const bool light = look_ == Look::filled || look_ == Look::danger;
            spinner_ =
                new Spinner(18, this, light ? theme::color(theme::Role::surface) : theme::color(theme::Role::accent));
        }
        // Centred by hand, as no layout holds the spinner: 18 pixels wide in a button of 120, it
        // starts at x = 51.
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        spinner_->show();
        setText(QString());
    } else {
        if (spinner_)
            spinner_->hide();
        setText(label_);
    }
}

void ActionButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The pointer is null until the first busy call; from then on a hidden spinner is moved too.
    if (spinner_)
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

IconButton::IconButton(Icon icon, int side, const QString &tooltip, Look look, QWidget *parent)
    : PaintedButton(parent), icon_(icon), side_(side), look_(look)
{
    setToolTip(tooltip);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::setIcon(Icon icon)
{
    icon_ = icon;
    update();
}

void IconButton::setInk(theme::Role ink)
{
    ink_ = ink;
    update();
}

void IconButton::setFilled(bool filled)
{
    filled_ = filled;
    update();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the card look uses this; on a panel the disc also appears under the pointer while the
    // button is disabled.
    const bool hovered = underMouse() && isEnabled();
    p.setPen(Qt::NoPen);
    // The icon takes 56% of the side, or 60% on a panel: for 34 pixels that is 19.04 or 20.4.
    qreal glyph = side_ * 0.56;
    theme::Role ink = isEnabled() ? theme::Role::secondaryText : theme::Role::disabledText;
    if (look_ == Look::onPanel) {
        if (filled_ || underMouse()) {
            p.setBrush(theme::color(theme::Role::onAccent, filled_ ? 235 : 120));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        glyph = side_ * 0.6;
        ink = isEnabled() ? theme::Role::iconInk : theme::Role::disabledText;
    } else if (hovered || filled_) {
        p.setBrush(theme::color(theme::Role::shadow, 18));
        p.drawEllipse(rect());
    }
    // The centre comes from a QRectF, which gives 17 for a side of 34, where the integer rectangle
    // would give 16 and shift the icon. An ink set with setInk replaces the look's ink in the
    // disabled state as well.
    paintIcon(p, icon_, QRectF(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
              theme::color(ink_.value_or(ink)));
}

IconButton *iconButton(Icon icon, theme::Role ink, const QString &tooltip, int side)
{
    auto *button = new IconButton(icon, side, tooltip);
    button->setInk(ink);
    return button;
}

QPushButton *cardButton(const QString &text, bool compact, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("look", compact ? QStringLiteral("cardButtonCompact") : QStringLiteral("cardButton"));
    return button;
}

namespace {

// The icon a tool button is drawn with, kept on it for each change of its enabled state.
constexpr const char *kToolIcon = "kitToolIcon";

}  // namespace

QToolButton *stepButton(Icon icon, const QString &tooltip, const char *objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(32, 32);
    b->setProperty(kToolIcon, int(icon));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton *iconTextButton(Icon icon, const QString &text, const char *objectName, const char *look, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(36);
    b->setIconSize(QSize(18, 18));
    b->setProperty(kToolIcon, int(icon));
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("look", QString::fromLatin1(look));
    return b;
}

void setToolButtonEnabled(QToolButton *button, bool enabled)
{
    button->setEnabled(enabled);
    const QColor ink = theme::color(enabled ? theme::Role::accent : theme::Role::disabledText);
    // The icon is redrawn at the button's own icon size, 20 for a stepButton and 18 for an
    // iconTextButton. On a button without the stored property the number reads as 0, which selects
    // whichever icon has that value.
    button->setIcon(makeIcon(Icon(button->property(kToolIcon).toInt()), ink, button->iconSize().width()));
}

}  // namespace kit
