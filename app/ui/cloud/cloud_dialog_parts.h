#pragma once
// Pieces the cloud dialogs share: texts, compact buttons, dividers, closing
// their route, and the way to ask for a sign-in.

#include "services/backend/api_exceptions.h"
#include "ui/kit/icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace cloud_ui {

QColor green();  // the product's accent green
QColor textColor();
QColor greyText();

QLabel *label(const QString &text, int pixels, QColor color, int weight = 400, QWidget *parent = nullptr);
void styleLabel(QLabel *label, int pixels, QColor color, int weight = 400);
// A flat button with green text and no frame; a quiet one (a dialog's "取消") has grey text.
QPushButton *textButton(const QString &text, bool quiet = false, QWidget *parent = nullptr);
// An icon for a button, greyed while the button is disabled.
QIcon buttonIcon(Icon icon, QColor color);
// A round icon button (a history row's share and delete).
QToolButton *iconButton(Icon icon, QColor color, const QString &tip, int iconSide = 18, int side = 34);
QFrame *divider();

// A small modal question with two buttons; true only when the second (red when destructive) was
// pressed, false for the first or a click beside it.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString cancelText, QString okText,
                          bool destructive);

// Empties a layout. Its widgets leave their parent at once (so they are no longer found among its
// children) and are deleted later: one of them may be running the click that asked for this.
void clearLayout(QLayout *layout);

// Pops the dialog's route with the result.
void closeDialog(QWidget *dialog, const QVariant &result = {});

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
