/*
 * Keeps one process-wide sign-in prompt and lets callers await it, open it without waiting, or
 * close a dialog first and open it over the navigator's home page.
 */
#include "ui/cloud/login_prompt.h"

#include "toolkit/process_reset.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/dialog_route.h"

#include <QPointer>

namespace cloud_ui {

namespace {

LoginPrompt &loginPrompt()
{
    static LoginPrompt prompt;
    [[maybe_unused]] static const bool resets = toolkit::onProcessReset([] { prompt = {}; });
    return prompt;
}

}  // namespace

void setLoginPrompt(LoginPrompt prompt)
{
    loginPrompt() = std::move(prompt);
}
QCoro::Task<bool> askForLogin(QWidget *context, QString hint)
{
    if (!loginPrompt())
        co_return false;
    co_return co_await loginPrompt()(context, std::move(hint));
}

void openLogin(QWidget *context, const QString &hint)
{
    // The lambda captures nothing and takes its values as parameters, which are kept in the
    // coroutine frame; captures would die with the temporary lambda at the first suspension.
    toolkit::startDetached([](QPointer<QWidget> at,
                              QString text) -> QCoro::Task<> { co_await askForLogin(at, text); }(context, hint),
                           "login dialog");
}

void closeForLogin(QWidget *dialog, const QString &hint)
{
    const toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(dialog);
    // The home page is looked up before closing, while the dialog can still lead to its navigator.
    QPointer<QWidget> context = navigator ? navigator->home() : nullptr;
    kit::closeDialog(dialog);
    openLogin(context, hint);
}

}  // namespace cloud_ui
