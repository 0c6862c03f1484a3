#pragma once
// The one place to sign in or register: password or verification-code sign-in (two tabs),
// registration with a code and a password, and sign-in by scanning a QR code with WeChat (its own
// page in an embedded web view) or Alipay (a code we draw), completed by polling the backend.

#include "services/account/auth_service.h"
#include "ui/account/account_dialog.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QTabBar;
class QVBoxLayout;
class QrPoller;
namespace toolkit {
class RootNavigator;
}
class ResendCountdown;

// The one way every view asks for the sign-in. Opens the dialog over `context`'s navigator (the
// application's, without one) and completes when it closes: true after a successful sign-in or
// registration, false otherwise.
QCoro::Task<bool> showLoginDialog(QWidget *context, std::optional<QString> hint = std::nullopt);
// The same without waiting for it, for a view that goes on (the page redraws itself on a sign-in).
void openLoginDialog(QWidget *context, QString hint);
// An expired login (AuthRequiredException) that leaves a dialog nothing to show: every dialog over
// the page closes (what they showed belonged to the account that is signed out now) and the login
// dialog opens over the page with the hint. Which requests answer so: ui/cloud/expired_login_answer.h.
void closeForLogin(QWidget *dialog, const QString &hint);

class LoginDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    enum class Mode { login, registering };

    explicit LoginDialog(std::optional<QString> hint = std::nullopt, QWidget *parent = nullptr);
    ~LoginDialog() override;

    QSize sizeHint() const override;

    // State, for the view and for tests.
    Mode mode() const { return mode_; }
    bool busy() const { return busy_; }
    bool sending() const { return sending_; }
    bool creating() const { return creating_; }
    bool expired() const { return expired_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QrSession> &qrSession() const { return qrSession_; }
    int countdown() const;

    // The user's actions.
    void switchMode();
    QCoro::Task<> sendCode();
    QCoro::Task<> submit();
    QCoro::Task<> startQrLogin(QString provider);
    void exitQrView();
    void restartQr();

private:
    void build();
    QWidget *buildFormPage();
    QWidget *buildFields();
    QWidget *buildOtherWays();
    QWidget *buildQrPage();
    void refresh();
    void rebuildQrView();
    void setError(std::optional<QString> text);
    QCoro::Task<> onQrAnswer(QrPollResult result);
    // After any sign-in: the record, the usage event, then (when the dialog is still shown) the
    // close with true and the welcome. Static: the dialog may be gone by then.
    static QCoro::Task<> finishSignIn(QPointer<LoginDialog> dialog, QPointer<toolkit::RootNavigator> navigator,
                                      bool fromQr);

    std::optional<QString> hint_;
    Mode mode_ = Mode::login;
    bool busy_ = false;
    bool sending_ = false;
    std::optional<QString> error_;
    std::optional<QrSession> qrSession_;
    std::optional<QString> qrProvider_;
    bool expired_ = false;
    bool creating_ = false;

    ResendCountdown *countdown_ = nullptr;
    QrPoller *poller_ = nullptr;

    account_ui::TitleRow title_;
    QWidget *formPage_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QLabel *hintLabel_ = nullptr;
    QLineEdit *account_ = nullptr;
    QWidget *codeRow_ = nullptr;
    QLineEdit *code_ = nullptr;
    kit::ActionButton *codeButton_ = nullptr;
    QLabel *codeNote_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLabel *passwordNote_ = nullptr;
    QLineEdit *confirm_ = nullptr;
    QLabel *errorLine_ = nullptr;
    kit::ActionButton *mainButton_ = nullptr;
    kit::ActionButton *modeLink_ = nullptr;
    QWidget *otherWays_ = nullptr;
    QAbstractButton *wechatButton_ = nullptr;
    QAbstractButton *alipayButton_ = nullptr;
    QWidget *qrPage_ = nullptr;
    QVBoxLayout *qrLayout_ = nullptr;
    QWidget *qrBody_ = nullptr;
};
