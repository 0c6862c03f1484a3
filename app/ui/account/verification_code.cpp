/*
 * Awaits the send and folds success and failure into one optional text, so a single check of the
 * dialog precedes both.
 */
#include "ui/account/verification_code.h"

#include "services/account/auth_service.h"
#include "services/backend/user_facing_error.h"
#include "ui/account/account_dialog.h"
#include "ui/account/resend_countdown.h"
#include "ui/kit/app_toast.h"

#include <QPointer>

namespace account_ui {

QCoro::Task<> sendVerificationCode(AccountDialog *dialog, ResendCountdown *countdown, QString account,
                                   std::function<void(std::optional<QString> failure)> done)
{
    QPointer<AccountDialog> self(dialog);
    std::optional<QString> failure;
    try {
        co_await AuthService::instance().sendCode(account);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // Only the dialog is guarded. The countdown is a plain pointer used after this check, so it
    // must live as long as the dialog does.
    if (!self || !self->shown())
        co_return;
    if (!failure) {
        countdown->start();
        showAppToast(QStringLiteral("验证码已发送"), AppToastKind::success);
    }
    done(std::move(failure));
}

}  // namespace account_ui
