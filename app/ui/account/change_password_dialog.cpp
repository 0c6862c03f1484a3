#include "ui/account/change_password_dialog.h"

#include "services/account/auth_service.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/account_rules.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fitting_scroll.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/labels.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using kit::ActionButton;

QCoro::Task<bool> showChangePasswordDialog(QWidget *context)
{
    const QVariant result = co_await account_ui::showRoute(context, new ChangePasswordDialog(), true);
    co_return result.toBool();
}

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent)
    : AccountDialog(parent), hasPassword_(AuthService::instance().hasPassword())
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    setMaximumWidth(360);
    const QString titleText = hasPassword_ ? QStringLiteral("修改密码") : QStringLiteral("设置密码");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    title_ = account_ui::titleRow(Icon::lock, titleText, this, QStringLiteral("password"));
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title_.layout);

    auto *body = new QWidget;
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    if (hasPassword_) {
        old_ = account_ui::textField(QStringLiteral("原密码"), true);
        old_->setObjectName(QStringLiteral("passwordOld"));
        fields->addWidget(old_);
    } else {
        QLabel *note =
            kit::label(QStringLiteral("你的账号还没有设置密码，设置后可用密码登录。"), 13, theme::Role::mutedText);
        note->setObjectName(QStringLiteral("passwordNote"));
        note->setWordWrap(true);
        fields->addWidget(note);
    }
    new_ = account_ui::textField(QStringLiteral("新密码（至少 6 位）"), true);
    new_->setObjectName(QStringLiteral("passwordNew"));
    fields->addWidget(new_);
    repeat_ = account_ui::textField(QStringLiteral("再次输入新密码"), true);
    repeat_->setObjectName(QStringLiteral("passwordRepeat"));
    fields->addWidget(repeat_);
    errorLine_ = kit::errorLine();
    fields->addWidget(errorLine_);
    button_ = new ActionButton(titleText, ActionButton::Look::filled);
    button_->setObjectName(QStringLiteral("passwordSubmit"));
    button_->setFixedHeight(42);
    connect(button_, &QPushButton::clicked, this, [this] { toolkit::startDetached(submit(), "change password"); });
    keyboard_rules::submitOnEnter({old_, new_, repeat_}, button_);
    fields->addWidget(button_);

    column->addWidget(fittingScroll(body), 1);
    refresh();
}

void ChangePasswordDialog::refresh()
{
    title_.close->setEnabled(!busy_);
    for (QLineEdit *field : {old_, new_, repeat_})
        if (field)
            field->setEnabled(!busy_);
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    button_->setBusy(busy_);
    updateGeometry();
    emit stateChanged();
}

QCoro::Task<> ChangePasswordDialog::submit()
{
    if (busy_)
        co_return;
    const QString oldPassword = old_ ? old_->text() : QString();
    const QString newPassword = new_->text();
    // The form's own check comes before the fields are disabled for the request (as in the login).
    if (const std::optional<QString> problem =
            account_rules::checkPasswordChange(hasPassword_, oldPassword, newPassword, repeat_->text())) {
        error_ = problem;
        refresh();
        account_ui::focusEmptyField({old_, new_, repeat_});
        co_return;
    }
    busy_ = true;
    error_.reset();
    refresh();
    QPointer<ChangePasswordDialog> self(this);
    std::optional<QString> old;
    if (hasPassword_)
        old = oldPassword;
    const std::function<QCoro::Task<>()> change = [&] {
        return AuthService::instance().changePassword(newPassword, old);
    };
    const std::optional<QString> failure = co_await account_ui::submitFailure(change);
    if (!self || !self->shown())
        co_return;
    if (!failure) {
        finish(true);
        showAppToast(QStringLiteral("密码已更新"), AppToastKind::success);
        co_return;
    }
    error_ = failure;
    busy_ = false;
    refresh();
}
