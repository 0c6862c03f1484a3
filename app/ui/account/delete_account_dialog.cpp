/*
 * Builds the confirmation form for deleting an account and runs the request behind it. The form's
 * state is busy_, error_ and the typed confirmation; refresh turns these into what the controls
 * show and allow, and has to run after a change to either member. submit ends the dialog with true
 * once the service has deleted the account, while close and cancel end it with false, and
 * showDeleteAccountDialog passes that result to its awaiting caller. Because the user may lose the
 * dialog during the request, submit looks at it again after the await before touching a member.
 */
#include "ui/account/delete_account_dialog.h"
#include "ui/kit/theme.h"

#include "services/account/auth_service.h"
#include "services/backend/user_facing_error.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/account_rules.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using kit::ActionButton;

QCoro::Task<bool> showDeleteAccountDialog(QWidget *context)
{
    // A route that ends without a value gives an invalid QVariant, which toBool reads as false, so
    // that counts as not deleted.
    const QVariant result = co_await account_ui::showRoute(context, new DeleteAccountDialog(), false);
    co_return result.toBool();
}

DeleteAccountDialog::DeleteAccountDialog(QWidget *parent) : AccountDialog(parent)
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    setMaximumWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(12);

    // The dialog family's title row, its warning in the colour of the destructive action.
    title_ = account_ui::titleRow(Icon::warning, QStringLiteral("注销账号"), this, QStringLiteral("delete"));
    title_.icon->setPixmap(iconPixmap(Icon::warning, theme::color(theme::Role::danger), title_.icon->width()));
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title_.layout);

    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    const theme::Role text = theme::Role::text;
    content->addWidget(kit::label(QStringLiteral("注销后将永久删除："), 14, text, QFont::DemiBold));
    for (const char *item : {"账号本身，以及微信 / 支付宝的绑定关系", "全部对局记录与棋谱", "提交过的意见反馈"})
        content->addWidget(kit::label(QStringLiteral("•  ") + QString::fromUtf8(item), 13, text));
    QLabel *warning =
        kit::label(QStringLiteral("此操作不可撤销，账号无法找回。"), 13, theme::Role::danger, QFont::DemiBold);
    content->addWidget(warning);
    // password_ stays null for an account without a password, so code that uses the field must
    // test it first.
    if (AuthService::instance().hasPassword()) {
        content->addWidget(kit::label(QStringLiteral("账号密码"), 13, text));
        password_ = account_ui::textField(QString(), true);
        password_->setObjectName(QStringLiteral("deletePassword"));
        content->addWidget(password_);
    }
    content->addWidget(kit::label(QStringLiteral("请输入「注销」以确认"), 13, text));
    confirmation_ = account_ui::textField(QString());
    confirmation_->setObjectName(QStringLiteral("deleteConfirmation"));
    connect(confirmation_, &QLineEdit::textChanged, this, &DeleteAccountDialog::refresh);
    content->addWidget(confirmation_);
    errorLine_ = kit::errorLine();
    content->addWidget(errorLine_);

    column->addWidget(fittingScroll(body), 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new ActionButton(QStringLiteral("取消"), ActionButton::Look::text);
    cancel_->setObjectName(QStringLiteral("deleteCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
    actions->addWidget(cancel_);
    submit_ = new ActionButton(QStringLiteral("确认注销"), ActionButton::Look::danger);
    submit_->setObjectName(QStringLiteral("deleteSubmit"));
    submit_->setMinimumWidth(110);
    connect(submit_, &QPushButton::clicked, this, [this] { toolkit::startDetached(submit(), "delete account"); });
    // Needs both fields and the button to exist already; password_ is a null entry here when the
    // account has no password.
    keyboard_rules::submitOnEnter({password_, confirmation_}, submit_);
    actions->addWidget(submit_);
    column->addLayout(actions);
    refresh();
}

bool DeleteAccountDialog::canSubmit() const
{
    // The password is not part of this test: an empty one still goes out with the request, and a
    // refusal comes back as error_.
    return account_rules::canConfirmDeletion(busy_, confirmation_->text());
}

void DeleteAccountDialog::refresh()
{
    if (password_)
        password_->setEnabled(!busy_);
    confirmation_->setEnabled(!busy_);
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    cancel_->setEnabled(!busy_);
    title_.close->setEnabled(!busy_);
    submit_->setBusy(busy_);
    submit_->setEnabled(canSubmit());
    // Showing or hiding the error line changes the height that sizeHint reports, so the layout has
    // to ask again.
    updateGeometry();
    emit stateChanged();
}

QCoro::Task<> DeleteAccountDialog::submit()
{
    // Repeats the button's condition, because submit is public and can be called without the
    // button; it also stops a second request while one runs.
    if (!canSubmit())
        co_return;
    busy_ = true;
    error_.reset();
    refresh();
    // The dialog can be destroyed while the request is awaited; self then becomes null, whereas
    // this would dangle.
    QPointer<DeleteAccountDialog> self(this);
    QString password;
    if (password_)
        password = password_->text();
    try {
        co_await AuthService::instance().deleteAccount(password);
    } catch (const std::exception &error) {
        if (!self || !self->shown())
            co_return;
        busy_ = false;
        error_ = failureText(error);
        refresh();
        co_return;
    }
    // The account is deleted even if the dialog has gone by now; only the closing and the toast
    // are skipped.
    if (!self || !self->shown())
        co_return;
    finish(true);
    showAppToast(QStringLiteral("账号已注销"));
}
