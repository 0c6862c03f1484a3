#pragma once
// Sets a first password or changes the present one ("设置密码" / "修改密码").

#include "ui/account/account_dialog.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;

// True when the password was set or changed.
QCoro::Task<bool> showChangePasswordDialog(QWidget *context);

class ChangePasswordDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {360, AccountDialog::sizeHint().height()}; }

    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    QCoro::Task<> submit();

private:
    void refresh();

    bool hasPassword_;
    bool busy_ = false;
    std::optional<QString> error_;
    account_ui::TitleRow title_;
    QLineEdit *old_ = nullptr;
    QLineEdit *new_ = nullptr;
    QLineEdit *repeat_ = nullptr;
    QLabel *errorLine_ = nullptr;
    kit::ActionButton *button_ = nullptr;
};
