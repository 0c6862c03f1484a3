#pragma once
// Sending a verification code from an account dialog that has a resend countdown.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ResendCountdown;

namespace account_ui {

class AccountDialog;

// Asks the backend to send a code to `account`. When the dialog is still shown afterwards: on
// success the countdown starts and a toast says so, then `done` gets the failure's text (nothing
// when the code went out). When the dialog is gone, nothing more happens.
QCoro::Task<> sendVerificationCode(AccountDialog *dialog, ResendCountdown *countdown, QString account,
                                   std::function<void(std::optional<QString> failure)> done);

}  // namespace account_ui
