#pragma once
// Pieces the cloud dialogs share: texts, compact buttons, dividers, closing
// their route, and a request's answer when the login expired.

#include "services/backend/api_exceptions.h"
#include "ui/account/login_dialog.h"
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
