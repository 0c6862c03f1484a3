/*
 * Binds a phone number or e-mail address to the signed-in account in two steps: sendCode requests
 * a verification code, submit sends the account and code to AuthService. Both set a flag, call
 * refresh and wait; refresh derives the whole view from sending_, binding_, error_ and the
 * countdown, so a change to any of these has to be followed by it. The dialog finishes with true
 * after a successful bind and otherwise stays open with the error shown.
 */
#include "ui/account/bind_account_dialog.h"

#include "services/account/auth_service.h"
#include "services/backend/user_facing_error.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/resend_countdown.h"
#include "ui/account/verification_code.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/balanced_label.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using kit::ActionButton;

QCoro::Task<bool> showBindAccountDialog(QWidget *context, account_rules::BindKind isEmail)
{
    const QVariant result = co_await account_ui::showRoute(context, new BindAccountDialog(isEmail), true);
    // A dismissed dialog gives a null value, which toBool reads as false, the same as the close
    // button's result.
    co_return result.toBool();
}

BindAccountDialog::BindAccountDialog(account_rules::BindKind isEmail, QWidget *parent)
    : AccountDialog(parent), isEmail_(isEmail)
{
    setObjectName(QStringLiteral("bindAccountDialog"));
    setMaximumWidth(340);
    countdown_ = new ResendCountdown(this);
    // The countdown redraws through the same refresh as everything else, so the send button's text
    // and enabling follow each change.
    connect(countdown_, &ResendCountdown::changed, this, &BindAccountDialog::refresh);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    title_ = account_ui::titleRow(Icon::person, account_rules::bindTitle(isEmail), this, QStringLiteral("bind"));
    connect(title_.close, &QAbstractButton::clicked, this, [this] { finish(false); });
    column->addLayout(title_.layout);

    // 找回 is one word: never split over two lines where the note wraps.
    const QString noteText =
        account_rules::bindNote(isEmail).replace(QStringLiteral("找回"), keepWhole(QStringLiteral("找回")));
    QLabel *note = kit::label(noteText, 13, theme::Role::mutedText);
    note->setObjectName(QStringLiteral("bindNote"));
    note->setWordWrap(true);
    column->addWidget(note);

    account_ = account_ui::textField(QStringLiteral("请输入") + account_rules::bindLabel(isEmail));
    account_->setObjectName(QStringLiteral("bindAccount"));
    // Only a definite false gets the phone keyboard: a missing kind does not compare equal to
    // false, and the e-mail characters it gets instead include digits, so either kind can be
    // typed.
    account_->setInputMethodHints(isEmail == false ? Qt::ImhDialableCharactersOnly : Qt::ImhEmailCharactersOnly);
    column->addWidget(account_);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    code_ = account_ui::textField(QStringLiteral("验证码"));
    code_->setObjectName(QStringLiteral("bindCode"));
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(code_, 1);
    sendButton_ = new ActionButton(QString(), ActionButton::Look::outlined);
    sendButton_->setObjectName(QStringLiteral("bindSendCode"));
    sendButton_->setMinimumWidth(110);
    connect(sendButton_, &QPushButton::clicked, this, [this] { toolkit::startDetached(sendCode(), "send code"); });
    row->addWidget(sendButton_);
    column->addLayout(row);

    errorLine_ = kit::errorLine();
    column->addWidget(errorLine_);

    confirm_ = new ActionButton(QStringLiteral("确认绑定"), ActionButton::Look::filled);
    confirm_->setObjectName(QStringLiteral("bindConfirm"));
    confirm_->setFixedHeight(42);
    connect(confirm_, &QPushButton::clicked, this, [this] { toolkit::startDetached(submit(), "bind account"); });
    keyboard_rules::submitOnEnter({account_, code_}, confirm_);
    column->addWidget(confirm_);
    // Has to stay last, since refresh reaches every widget made above. It also gives the send
    // button its first text.
    refresh();
}

int BindAccountDialog::countdown() const
{
    return countdown_->seconds();
}

void BindAccountDialog::refresh()
{
    // While the bind runs the fields are locked, so what is shown remains what was sent.
    title_.close->setEnabled(!binding_);
    account_->setEnabled(!binding_);
    code_->setEnabled(!binding_);
    const int seconds = countdown_->seconds();
    sendButton_->setLabel(account_rules::bindCodeButtonText(sending_, seconds));
    // Another code can be requested only when the countdown has run out and neither request is
    // running.
    sendButton_->setEnabled(seconds == 0 && !sending_ && !binding_);
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    confirm_->setBusy(binding_);
    updateGeometry();
    emit stateChanged();
}

QCoro::Task<> BindAccountDialog::sendCode()
{
    // Repeats the button's own condition, so a call that comes by another way cannot send a second
    // code.
    if (sending_ || countdown_->seconds() > 0)
        co_return;
    const QString account = account_->text().trimmed();
    if (auto problem = account_rules::checkBindCodeRequest(isEmail_, account)) {
        error_ = problem;
        refresh();
        co_return;
    }
    sending_ = true;
    error_.reset();
    refresh();
    // Receives the failure's text, or none after success, which clears the error line. It reaches
    // the dialog through a plain this, so it must be called only while the dialog exists. As a
    // local of the coroutine it lives until the wait below ends.
    const std::function<void(std::optional<QString>)> done = [this](std::optional<QString> failure) {
        error_ = std::move(failure);
        sending_ = false;
        refresh();
    };
    co_await account_ui::sendVerificationCode(this, countdown_, account, done);
}

QCoro::Task<> BindAccountDialog::submit()
{
    // Guards against a second submit, since the bind must not be sent twice.
    if (binding_)
        co_return;
    const QString account = account_->text().trimmed();
    const QString code = code_->text().trimmed();
    if (auto problem = account_rules::checkBind(isEmail_, account, code)) {
        error_ = problem;
        refresh();
        account_ui::focusEmptyField({account_, code_});
        co_return;
    }
    // Set before the wait, so the guard above and the disabled controls hold from the moment the
    // request starts.
    binding_ = true;
    error_.reset();
    refresh();
    QPointer<BindAccountDialog> self(this);
    try {
        const bool merged = co_await AuthService::instance().bindAccount(account, code);
        // The dialog can be closed while the request runs. A bind that succeeds after that still
        // counts for the account, but shows no toast and changes no result.
        if (!self || !self->shown())
            co_return;
        // The nickname is read only after the bind, so that after a merge it is that of the
        // account now in use.
        showAppToast(account_rules::bindSuccessToast(merged, AuthService::instance().nickname()),
                     AppToastKind::success);
        finish(true);
        // Leaves binding_ set, so the controls stay locked while the dialog closes.
        co_return;
    } catch (const std::exception &error) {
        if (!self || !self->shown())
            co_return;
        error_ = failureText(error);
    }
    // Only a failed bind gets here. The fields open again with their text kept, so the user can
    // correct it and retry.
    binding_ = false;
    refresh();
}
