#pragma once
// The base every account dialog is built on, with its one way of opening and closing, its title
// row, its text fields and the end of its submit. Texts and buttons come from the kit
// (ui/kit/labels.h, ui/kit/buttons.h).

#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

namespace account_ui {

class AccountDialog;

// Shows the dialog as a modal route and completes with the value it was closed with (null when
// it was dismissed or could not open: no navigator). `dismissible`: a click beside it closes it.
// Escape closes every dialog, as its cancel does, unless the dialog cannot be cancelled now.
QCoro::Task<QVariant> showRoute(QWidget *context, AccountDialog *dialog, bool dismissible, qreal cornerRadius = 16);

// The end of a dialog's submit, once its form's own check passed: `request` runs, and an error it
// throws becomes the text of the failure its form shows; nothing when the submit went through.
QCoro::Task<std::optional<QString>> submitFailure(std::function<QCoro::Task<>()> request);

QLineEdit *textField(const QString &placeholder, bool hidden = false);

// After the form's own check failed: the focus goes into the first of `fields` in sight that is
// empty (the one at fault), and stays where the player was typing when none is. Null fields are
// skipped.
void focusEmptyField(std::initializer_list<QLineEdit *> fields);

// The dialogs' shared title row (ui/kit/dialog_title.h), its parts owned by `owner`, its title
// named "<name>Title" and its close button "<name>Close".
using TitleRow = DialogTitle;
TitleRow titleRow(Icon icon, const QString &title, QWidget *owner, const QString &name);

// The base of every account dialog: a white card with the close-with-result call.
class AccountDialog : public QWidget {
    Q_OBJECT
public:
    explicit AccountDialog(QWidget *parent = nullptr);
    // Closes the route with the result; nothing when the dialog was already closed.
    void finish(const QVariant &result);
    // Still on screen: not closed by a result, nor dismissed beside it. Every step that resumes
    // after a wait checks this (with a QPointer) before it touches the dialog.
    bool shown() const;
    // Whether its cancel would close it now (Escape asks): false while an action runs that the
    // dialog's cancel is disabled for.
    virtual bool cancellable() const { return true; }

private:
    bool closed_ = false;

signals:
    // Every change of the dialog's state that its view should show.
    void stateChanged();
};

}  // namespace account_ui
