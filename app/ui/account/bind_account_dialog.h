#pragma once
// Binds a phone number or an e-mail address to the signed-in account with a verification code.
// isEmail: none = either, false = a phone number, true = an e-mail address (only the texts and
// the keyboard differ; the backend judges the format).

#include "ui/account/account_dialog.h"
#include "ui/account/account_rules.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class ResendCountdown;

// True when an account was bound; false when the dialog closed otherwise (a click beside it too).
QCoro::Task<bool> showBindAccountDialog(QWidget *context, account_rules::BindKind isEmail = std::nullopt);

class BindAccountDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    explicit BindAccountDialog(account_rules::BindKind isEmail, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {340, AccountDialog::sizeHint().height()}; }

    bool binding() const { return binding_; }
    bool sending() const { return sending_; }
    int countdown() const;
    const std::optional<QString> &error() const { return error_; }

    QCoro::Task<> sendCode();
    QCoro::Task<> submit();

private:
    void refresh();

    account_rules::BindKind isEmail_;
    bool binding_ = false;
    bool sending_ = false;
    std::optional<QString> error_;
    ResendCountdown *countdown_ = nullptr;

    account_ui::TitleRow title_;
    QLineEdit *account_ = nullptr;
    QLineEdit *code_ = nullptr;
    kit::ActionButton *sendButton_ = nullptr;
    QLabel *errorLine_ = nullptr;
    kit::ActionButton *confirm_ = nullptr;
};
