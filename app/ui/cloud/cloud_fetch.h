#pragma once
// A cloud dialog's request, awaited: its value, its failure's text, or, when the login expired, the
// dialog's one answer to that.

#include "services/backend/api_exceptions.h"
#include "services/backend/user_facing_error.h"
#include "ui/account/login_dialog.h"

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

// Awaits a dialog's cloud request. Nothing when the dialog went away meanwhile, or when the
// request found the login expired (the dialog's one answer then, closeForLogin with `loginHint`).
template <typename T>
QCoro::Task<std::optional<Fetched<T>>> fetchFor(QWidget *dialog, QCoro::Task<T> request, QString loginHint)
{
    QPointer<QWidget> self(dialog);
    Fetched<T> fetched;
    bool loginNeeded = false;
    try {
        fetched.value = co_await std::move(request);
    } catch (const AuthRequiredException &) {
        loginNeeded = true;
    } catch (const std::exception &error) {
        fetched.failure = failureText(error);
    }
    if (!self)
        co_return std::nullopt;
    if (loginNeeded) {
        ::closeForLogin(self, loginHint);
        co_return std::nullopt;
    }
    co_return fetched;
}

}  // namespace cloud_ui
