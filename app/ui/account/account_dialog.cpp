/*
 * Opens and closes the account dialogs and builds their common parts. showRoute() pushes a dialog
 * on the navigator and waits for its result, which finish() delivers once. closed_ ties finish()
 * and shown() together, so code resuming after a wait can tell that the dialog is gone.
 */
#include "ui/account/account_dialog.h"

#include "services/backend/user_facing_error.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/labels.h"
#include "ui/kit/style_sheet.h"

#include <QPointer>
#include <QToolButton>

namespace account_ui {

QCoro::Task<QVariant> showRoute(QWidget *context, AccountDialog *dialog, bool dismissible, qreal cornerRadius)
{
    QPointer<toolkit::RootNavigator> navigator = kit::navigatorFor(context);
    if (!navigator) {
        // The dialog is deleted even when it could not open, so the caller must not use its
        // pointer after this call.
        delete dialog;
        co_return QVariant();
    }
    toolkit::RouteOptions options;
    options.barrierDismissible = dismissible;
    // Asked anew at each attempt to dismiss. The QPointer covers a dialog already destroyed, which
    // then does not block the dismissal.
    options.dismissibleNow = [shown = QPointer<AccountDialog>(dialog)] { return !shown || shown->cancellable(); };
    options.cornerRadius = cornerRadius;
    co_return co_await navigator->push(dialog, options);
}

QCoro::Task<std::optional<QString>> submitFailure(std::function<QCoro::Task<>()> request)
{
    try {
        co_await request();
    } catch (const std::exception &error) {
        co_return failureText(error);
    }
    co_return std::nullopt;
}

QLineEdit *textField(const QString &placeholder, bool hidden)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(kit::font(14));
    field->setMinimumHeight(40);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    theme::setLook(field, "field");
    return field;
}

void focusEmptyField(std::initializer_list<QLineEdit *> fields)
{
    for (QLineEdit *field : fields) {
        // Spaces alone count as empty; hidden and disabled fields are passed over.
        if (field && field->isVisible() && field->isEnabled() && field->text().trimmed().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

TitleRow titleRow(Icon icon, const QString &title, QWidget *owner, const QString &name)
{
    TitleRow row = dialogTitle(icon, title);
    row.icon->setParent(owner);
    row.title->setParent(owner);
    row.close->setParent(owner);
    row.title->setObjectName(name + QStringLiteral("Title"));
    row.close->setObjectName(name + QStringLiteral("Close"));
    return row;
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
    // isVisibleTo() looks only at the widgets below the navigator, so a hidden or minimised window
    // does not make the dialog count as closed.
    return navigator && isVisibleTo(navigator);
}

void AccountDialog::finish(const QVariant &result)
{
    if (closed_)
        return;
    // Set before closing, so a second finish() during the close does nothing and shown() is
    // already false.
    closed_ = true;
    kit::closeDialog(this, result);
}

}  // namespace account_ui
