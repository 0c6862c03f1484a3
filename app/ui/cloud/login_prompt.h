#pragma once
// The sign-in a cloud dialog may need: the prompt the sign-in dialog registers, asking for it, and
// awaiting a dialog's cloud request that closes the dialog for the sign-in when nobody is signed in.

#include "services/backend/api_exceptions.h"
#include "services/backend/user_facing_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace cloud_ui {

// The sign-in dialog is another part of the application: it registers itself here. Without it
// nobody can sign in, and asking answers false.
using LoginPrompt = std::function<QCoro::Task<bool>(QWidget *context, QString hint)>;
void setLoginPrompt(LoginPrompt prompt);
// Awaits the sign-in dialog with the hint; true only after a successful sign-in.
QCoro::Task<bool> askForLogin(QWidget *context, QString hint);
// Opens the sign-in dialog without waiting for it.
void openLogin(QWidget *context, const QString &hint);
// Closes the dialog, whose request found nobody signed in, and opens the sign-in dialog with the
// hint over the page the dialog stood on.
void closeForLogin(QWidget *dialog, const QString &hint);

// What a dialog's cloud request brought: its value, or the failure's text.
template <typename T>
struct Fetched {
    std::optional<T> value;
    std::optional<QString> failure;
};

// Awaits a dialog's cloud request. Nothing when the dialog went away meanwhile, or when the
// request found nobody signed in (the dialog then closes for the sign-in dialog with `loginHint`).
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
        closeForLogin(self, loginHint);
        co_return std::nullopt;
    }
    co_return fetched;
}

}  // namespace cloud_ui
