#pragma once
// The signed-in user's profile: nickname, avatar (a preset emoji or an uploaded picture cropped
// here), gender and birthday; the phone and e-mail with a bind offer when missing; and the bound
// WeChat and Alipay identities with their binding by QR code. Values live in the dialog until
// "保存" succeeds.

#include "services/account/auth_service.h"
#include "ui/account/account_dialog.h"
#include "ui/account/avatar_widget.h"
#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QrPoller;

// Stores picture bytes on the backend under a file name; answers the picture's full address.
using AvatarUpload = std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName)>;

// Opens at once with the user record as last known and takes the refreshed record in place when it
// comes (what the player changed meanwhile stays); true when the profile was saved. Avatar pictures
// go up through the feedback service's image upload unless another upload is given.
QCoro::Task<bool> showProfileDialog(QWidget *context, AvatarUpload upload = {});

class ProfileDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    explicit ProfileDialog(AvatarUpload upload, QWidget *parent = nullptr);
    ~ProfileDialog() override;

    QSize sizeHint() const override;

    // The edited values and the dialog's state, for tests.
    QString nicknameText() const;
    const std::optional<QString> &avatar() const { return avatar_; }
    const std::optional<QString> &gender() const { return gender_; }
    const std::optional<QString> &birthday() const { return birthday_; }
    bool saving() const { return saving_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QList<BoundIdentity>> &identities() const { return identities_; }
    bool wide() const { return wide_; }
    // The refreshed user record is still on its way.
    bool refreshing() const { return refreshing_; }

    // The user's actions.
    void choosePreset(const QString &emoji);
    void toggleGender(const QString &value);
    void clearBirthday();
    QCoro::Task<> pickBirthday();
    QCoro::Task<> bindAccount(bool isEmail);
    QCoro::Task<> uploadAvatar();
    // The avatar upload from the picked file's bytes on (the crop dialog, then the edited avatar).
    QCoro::Task<> cropAndUpload(QByteArray bytes);
    QCoro::Task<> save();
    QCoro::Task<> loadIdentities();
    // Refreshes the user record and shows it; closes the dialog when the sign-in has expired.
    QCoro::Task<> refreshAccount();
    QCoro::Task<> unbind(QString provider);
    QCoro::Task<> bind(QString provider);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void restoreFocus();
    void setError(std::optional<QString> text);
    QWidget *avatarPreview();
    QWidget *presetGrid(int columns, std::optional<int> maxHeight);
    QWidget *basicFields();
    QWidget *credentialValue(const QString &value, bool isEmail);
    QWidget *identitySection();
    QWidget *actionButtons();

    AvatarUpload upload_;
    std::optional<QString> avatar_;
    std::optional<QString> gender_;
    std::optional<QString> birthday_;
    // The values as the dialog opened with them: a refreshed record replaces those still unchanged.
    std::optional<QString> openedAvatar_;
    std::optional<QString> openedGender_;
    std::optional<QString> openedBirthday_;
    bool saving_ = false;
    bool refreshing_ = false;
    std::optional<QString> error_;
    std::optional<QList<BoundIdentity>> identities_;
    bool wide_ = false;

    QLineEdit *nickname_ = nullptr;
    account_ui::TitleRow title_;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *body_ = nullptr;
    QList<kit::ActionButton *> genderChips_;  // the body's gender chips, updated in place
    QPointer<AvatarView> avatarView_;         // the avatar drawn now
    QString focusName_;                       // what has the focus, taken again after a rebuild
};

// Binds WeChat or Alipay to the account: a QR code to scan (Alipay) or WeChat's sign-in page.
class BindQrDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    BindQrDialog(QString provider, QString name, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, AccountDialog::sizeHint().height()}; }

    const std::optional<QrSession> &session() const { return session_; }
    bool expired() const { return expired_; }
    const std::optional<QString> &error() const { return error_; }

    QCoro::Task<> create();

private:
    void rebuild();
    void onAnswer(const QrPollResult &result);

    QString provider_;
    QString name_;
    std::optional<QrSession> session_;
    bool expired_ = false;
    std::optional<QString> error_;
    QrPoller *poller_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *body_ = nullptr;
};

// Square crop of a picked picture under a circular frame, then its upload. Closes with the new
// avatar value ("/api/…", or a whole address on another host) or with nothing.
class AvatarCropDialog : public account_ui::AccountDialog {
    Q_OBJECT
public:
    AvatarCropDialog(QByteArray bytes, AvatarUpload upload, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {320, AccountDialog::sizeHint().height()}; }

    bool busy() const { return cropping_ || uploading_; }
    bool cancellable() const override { return !busy(); }
    const std::optional<QString> &error() const { return error_; }

    // "确定": the crop under the frame, or a failure when there is no picture to crop.
    void confirm();
    // The crop's result: the cropped picture's bytes, or none for a failed crop.
    QCoro::Task<> onCropped(std::optional<QByteArray> cropped);

private:
    class CropView;
    void refresh();

    QByteArray bytes_;
    AvatarUpload upload_;
    bool cropping_ = false;
    bool uploading_ = false;
    std::optional<QString> error_;
    CropView *view_ = nullptr;
    QAbstractButton *close_ = nullptr;
    kit::ActionButton *cancel_ = nullptr;
    kit::ActionButton *ok_ = nullptr;
    QLabel *errorLine_ = nullptr;
};
