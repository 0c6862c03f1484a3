#pragma once
// A cloud dialog's request, awaited: its value, its failure's text, or, when the login expired,
// the answer its step gives that (expired_login_answer.h).

#include "services/backend/api_exceptions.h"
#include "services/backend/user_facing_error.h"
#include "ui/account/login_dialog.h"
#include "ui/cloud/expired_login_answer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace cloud_ui {

// What a dialog's cloud request brought: its value, or the failure's text.
template <typename T>
struct Fetched {
    std::optional<T> value;
    std::optional<QString> failure;
};

// Awaits a dialog's cloud request made for `step`. Nothing when the dialog went away meanwhile,
// or when the step answers an expired login by opening the sign-in (the dialog closed or not, as
// the step says); a step that shows it like any other failure gets its text as the failure.
template <typename T>
QCoro::Task<std::optional<Fetched<T>>> fetchFor(QWidget *dialog, QCoro::Task<T> request, CloudStep step)
{
    QPointer<QWidget> self(dialog);
    Fetched<T> fetched;
    bool loginNeeded = false;
    try {
        fetched.value = co_await std::move(request);
    } catch (const AuthRequiredException &error) {
        loginNeeded = true;
        fetched.failure = failureText(error);
    } catch (const std::exception &error) {
        fetched.failure = failureText(error);
    }
    if (!self)
        co_return std::nullopt;
    if (loginNeeded) {
        const ExpiredLoginAnswer answer = expiredLoginAnswer(step);
        switch (answer.kind) {
        case ExpiredLoginAnswer::Kind::closeForLogin:
            ::closeForLogin(self, answer.hint);
            co_return std::nullopt;
        case ExpiredLoginAnswer::Kind::loginOver:
            ::openLoginDialog(self, answer.hint);
            co_return std::nullopt;
        case ExpiredLoginAnswer::Kind::asFailure:
            break;
        }
    }
    co_return fetched;
}

}  // namespace cloud_ui
