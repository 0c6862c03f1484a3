/*
 * Builds the account dialogs' common parts and runs their life as routes. showRoute hands a dialog
 * to a navigator and waits; the dialog ends the wait by calling finish, which pops its route with
 * the result. Between the two, code that resumes after a wait asks shown whether the dialog may
 * still be touched. The widget helpers return parts without a parent, so the caller's layout or an
 * explicit setParent has to take ownership of them.
 */
#include "ui/account/account_widgets.h"

#include "services/backend/user_facing_error.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace account_ui {

toolkit::RootNavigator *navigatorFor(QWidget *context)
{
    // A null context skips the lookup and goes straight to the application's navigator. The answer
    // can still be null, so callers have to test it.
    toolkit::RootNavigator *navigator = context ? toolkit::RootNavigator::of(context) : nullptr;
    return navigator ? navigator : toolkit::rootNavigatorKey.currentState();
}

QCoro::Task<QVariant> showRoute(QWidget *context, AccountDialog *dialog, bool dismissible, qreal cornerRadius)
{
    QPointer<toolkit::RootNavigator> navigator = navigatorFor(context);
    if (!navigator) {
        // showRoute takes over the dialog from its caller, so a dialog that cannot be pushed has
        // to be deleted here.
        delete dialog;
        co_return QVariant();
    }
    toolkit::RouteOptions options;
    options.barrierDismissible = dismissible;
    // Asked at the moment of dismissal, not when the route opens, so a dialog can refuse while its
    // action runs. The QPointer covers a dialog that is already deleted, which then blocks
    // nothing.
    options.dismissibleNow = [shown = QPointer<AccountDialog>(dialog)] { return !shown || shown->cancellable(); };
    options.cornerRadius = cornerRadius;
    co_return co_await navigator->push(dialog, options);
}

QCoro::Task<std::optional<QString>> submitFailure(std::optional<QString> problem,
                                                  std::function<QCoro::Task<>()> request)
{
    if (problem)
        co_return problem;
    try {
        // request is a by-value parameter and so lives in this coroutine's frame: what its lambda
        // captured stays alive until the wait is over. Only errors derived from std::exception
        // become text; others pass on to the awaiting caller.
        co_await request();
    } catch (const std::exception &error) {
        co_return failureText(error);
    }
    co_return std::nullopt;
}

void discard(QWidget *part)
{
    part->hide();
    part->setParent(nullptr);
    // Deletion is deferred because the part may be the sender of the signal being handled;
    // deleting it at once would return into a destroyed object.
    part->deleteLater();
}

QFont font(int pixels, int weight)
{
    // Starts from the application's font so that the family is kept; only size and weight differ.
    // The size is in pixels, not points.
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QLabel *label(const QString &text, int pixels, QColor color, int weight)
{
    auto *l = new QLabel(text);
    // Nicknames, identities and the backend's error messages pass through here: never rendered as
    // rich text (which would load images and files they name).
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(pixels, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    // Under the application's style sheet a label's palette does not hold: the muted and error
    // colours come from the sheet's looks.
    if (color == kMuted)
        theme::setLook(l, "muted");
    else if (color == kError)
        theme::setLook(l, "danger");
    return l;
}

QLabel *errorLine()
{
    QLabel *line = label(QString(), 13, kError);
    line->setObjectName(QStringLiteral("errorLine"));
    line->setWordWrap(true);
    // Hidden until there is a message, so that it takes no room in the layout. The dialog sets
    // text and visibility together.
    line->hide();
    return line;
}

QLineEdit *textField(const QString &placeholder, bool hidden)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(font(14));
    field->setMinimumHeight(40);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    theme::setLook(field, "field");
    return field;
}

namespace {

constexpr qreal kGlyphShare = 0.56;  // of an icon's side

}  // namespace

QLabel *icon(Icon icon, int side, QColor ink)
{
    auto *drawn = new QLabel;
    // The margin is what the glyph leaves free on each side: for a side of 40 it is 40 * 0.44 / 2
    // = 8.8, leaving a glyph of 22.4, the size that IconButton computes.
    drawn->setFixedSize(side, side);
    drawn->setPixmap(iconPixmap(icon, ink.isValid() ? ink : theme::color(theme::Role::secondaryText), side,
                                side * (1 - kGlyphShare) / 2));
    return drawn;
}

IconButton::IconButton(Icon icon, int side, QColor ink, QWidget *parent)
    : PaintedButton(parent), icon_(icon), side_(side), glyph_(side * kGlyphShare), ink_(ink)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(theme::Role::shadow, 18));
        p.drawEllipse(rect());
    }
    // An invalid ink_ means the theme's grey, looked up at each painting so that it follows the
    // enabled state. A given ink stays the same while the button is disabled.
    const QColor ink = ink_.isValid() ? ink_
                       : isEnabled()  ? theme::color(theme::Role::secondaryText)
                                      : theme::color(theme::Role::disabledText);
    // The centre is taken from a QRectF because QRect's own centre is in whole pixels and would
    // shift the glyph up and left when the side is even.
    paintIcon(p, icon_, QRectF(QRectF(rect()).center() - QPointF(glyph_ / 2, glyph_ / 2), QSizeF(glyph_, glyph_)), ink);
}

TitleRow titleRow(Icon icon, const QString &title, QWidget *owner, const QString &name)
{
    TitleRow row = dialogTitle(icon, title);
    // The parts get their owner here, while row.layout is left for the caller to add to its own
    // layout.
    row.icon->setParent(owner);
    row.title->setParent(owner);
    row.close->setParent(owner);
    row.title->setObjectName(name + QStringLiteral("Title"));
    row.close->setObjectName(name + QStringLiteral("Close"));
    return row;
}

ActionButton::ActionButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent), label_(text), look_(look)
{
    setCursor(Qt::PointingHandCursor);
    // Qualified because inside the class the plain name would find QWidget::font().
    setFont(account_ui::font(14, QFont::DemiBold));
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
    // While busy the new label is only stored, since showing it would put text under the spinner;
    // setBusy(false) brings it out.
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
    // label_ keeps the wording while the visible text is blank, so the end of the busy state can
    // restore it. Ending it also enables the button: a caller with a further condition for
    // enabling must apply that afterwards.
    busy_ = busy;
    setEnabled(!busy);
    if (busy) {
        // The spinner is made at the first busy state and then reused, shown and hidden. It is
        // light on the filled looks, where the accent colour would not stand out.
        if (!spinner_) {
            const bool light = look_ == Look::filled || look_ == Look::danger;
            spinner_ =
                new Spinner(18, this, light ? theme::color(theme::Role::surface) : theme::color(theme::Role::accent));
        }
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
    // The spinner is in no layout, so its centre has to be worked out again whenever the button's
    // size changes.
    if (spinner_)
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

AccountDialog::AccountDialog(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

bool AccountDialog::shown() const
{
    // The navigator hides a route's frame when it pops it and deletes it later.
    if (closed_)
        return false;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this);
    // Visibility is judged relative to the navigator, so a dialog in a minimised or hidden window
    // still counts as shown.
    return navigator && isVisibleTo(navigator);
}

void AccountDialog::finish(const QVariant &result)
{
    if (closed_)
        return;
    // Set before the pop, so that a second call made while the route is closing, such as another
    // click, cannot pop again or replace the first result.
    closed_ = true;
    if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
        navigator->popRoute(this, result);
}

}  // namespace account_ui
