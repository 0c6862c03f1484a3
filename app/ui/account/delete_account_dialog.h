#pragma once
// Deletes the account after the user typed "注销" (and the password, when the account has one).
// A click beside this dialog does nothing; Escape cancels it.

#include "ui/account/account_dialog.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;

// True when the account was deleted (the account service is signed out by then).
QCoro::Task<bool> showDeleteAccountDialog(QWidget *context);

class DeleteAccountDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    explicit DeleteAccountDialog(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {400, AccountDialog::sizeHint().height()}; }

    bool busy() const { return busy_; }
    bool cancellable() const override { return !busy_; }
    bool canSubmit() const;
    const std::optional<QString> &error() const { return error_; }

    QCoro::Task<> submit();

private:
    void refresh();

    account_ui::TitleRow title_;
    bool busy_ = false;
    std::optional<QString> error_;
    QLineEdit *password_ = nullptr;
    QLineEdit *confirmation_ = nullptr;
    QLabel *errorLine_ = nullptr;
    kit::ActionButton *cancel_ = nullptr;
    kit::ActionButton *submit_ = nullptr;
};
