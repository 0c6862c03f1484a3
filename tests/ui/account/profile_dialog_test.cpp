// The profile dialog against the stand-in backend: opening, saving and its failure, the bound
// identities with unbinding and QR binding, the birthday picker's round trip, binding a phone from
// the profile, and the avatar's crop and upload.
#include "services/account/auth_service.h"
#include "services/account/avatar_rules.h"
#include "support/button_names.h"
#include "support/png_bytes.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/profile_dialog.h"
#include "ui/account/qr_poller.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::runTask;
using testsupport::StandinBackend;
using testsupport::waitFor;

namespace {

const QString kAuth = "/api/quorvel/c/auth/";

struct Answer {
    std::optional<bool> value;
};

// An upload that records what it was given and answers like the backend's image store.
struct FakeUpload {
    QString base;
    QList<QByteArray> received;
    std::optional<QString> failure;

    AvatarUpload function()
    {
        return [this](QByteArray bytes, QString name) -> QCoro::Task<QString> {
            received << bytes;
            EXPECT_EQ(name, "avatar.png");
            if (failure)
                throw UserFacingError(*failure);
            co_return base + "/api/files/a" + QString::number(received.size()) + ".png";
        };
    }
};

class ProfileDialogTest : public ::testing::Test {
protected:
    ProfileDialogTest()
    {
        backend.pointApplicationHere();
        runTask(AuthService::instance().logout());
        navigator.setHome(new QWidget);
        navigator.resize(1000, 720);
        navigator.show();
        upload.base = backend.baseUrl();
    }
    ~ProfileDialogTest() override
    {
        while (navigator.routeCount() > 0)
            navigator.pop();
        EXPECT_TRUE(testsupport::waitForDetachedWork());  // what the dialogs set off ends in the test
        runTask(AuthService::instance().logout());
    }

    void signIn(const QJsonObject &extra = {})
    {
        backend.addAccount("13800000010", "secret", extra);
        runTask(AuthService::instance().login("13800000010", "secret"));
    }

    ProfileDialog *openProfile()
    {
        answer = std::make_shared<Answer>();
        auto keep = [](QCoro::Task<bool> task, std::shared_ptr<Answer> into) -> QCoro::Task<> {
            into->value = co_await std::move(task);
        };
        running.push_back(keep(showProfileDialog(navigator.home(), upload.function()), answer));
        EXPECT_TRUE(waitFor([&] { return top<ProfileDialog>() != nullptr || answer->value.has_value(); }));
        return top<ProfileDialog>();
    }
    // Opens the profile and waits for what opening set off: the refreshed user record and the bound
    // identities, whose arrival builds the body again (a widget found before it would be gone
    // after, on a busy machine).
    ProfileDialog *openLoadedProfile()
    {
        ProfileDialog *dialog = openProfile();
        EXPECT_TRUE(dialog && waitFor([dialog] { return !dialog->refreshing() && dialog->identities().has_value(); }));
        return dialog;
    }

    template <typename Dialog>
    Dialog *top() const
    {
        return qobject_cast<Dialog *>(navigator.topRoute());
    }

    QString toast() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast")
                return entry->property("message").toString();
        return {};
    }
    QList<testsupport::LoggedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<testsupport::LoggedRequest> found;
        for (const auto &request : backend.log())
            if (request.path == path && request.method == method)
                found << request;
        return found;
    }
    static void click(QWidget *dialog, const QString &name)
    {
        auto *button = dialog->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    static QString labelText(QWidget *dialog, const QString &name)
    {
        auto *label = dialog->findChild<QLabel *>(name);
        return label ? label->property("fullText").toString() : QString();
    }

    testsupport::TempHome home;
    StandinBackend backend;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    FakeUpload upload;
    std::shared_ptr<Answer> answer;
    std::vector<QCoro::Task<>> running;
};

}  // namespace

TEST_F(ProfileDialogTest, SignedOutShowsTheExpiredToastAndOpensNothing)
{
    openProfile();
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, false);
    EXPECT_EQ(toast(), "登录已失效，请重新登录");
    EXPECT_EQ(navigator.routeCount(), 0);
}

TEST_F(ProfileDialogTest, GenderChipsChangeInPlace)
{
    signIn({{"nickname", "小明"}, {"gender", "male"}});
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    QPointer<QPushButton> male = dialog->findChild<QPushButton *>("profileGender_male");
    QPointer<QPushButton> female = dialog->findChild<QPushButton *>("profileGender_female");
    QPointer<QPushButton> birthday = dialog->findChild<QPushButton *>("profileBirthday");
    ASSERT_TRUE(male && female && birthday);

    // Each click flips the chips themselves: no part of the body is built again.
    const struct {
        const char *click;
        std::optional<QString> gender;
        bool male, female;
    } steps[] = {{"female", QStringLiteral("female"), false, true},
                 {"female", std::nullopt, false, false},
                 {"male", QStringLiteral("male"), true, false}};
    for (const auto &step : steps) {
        dialog->toggleGender(QString::fromLatin1(step.click));
        EXPECT_EQ(dialog->gender(), step.gender) << step.click;
        ASSERT_TRUE(male && female && birthday) << "the body was rebuilt";
        EXPECT_EQ(dialog->findChild<QPushButton *>("profileGender_male"), male.data()) << "the body was rebuilt";
        EXPECT_EQ(male->property("selected").toBool(), step.male) << step.click;
        EXPECT_EQ(female->property("selected").toBool(), step.female) << step.click;
    }
}

// On a slow network the dialog opens at once with the record as last known, the focus in the
// nickname: what the player types while the record is on its way stays, and the refreshed record
// fills in what the player left alone.
TEST_F(ProfileDialogTest, OpensAtOnceOnASlowNetworkAndKeepsWhatIsTypedMeanwhile)
{
    signIn({{"nickname", "小明"}, {"gender", "male"}});
    backend.script("GET", kAuth + "me",
                   {{"delayMs", 1500},
                    {"json", QJsonObject{{"status", 200},
                                         {"data", QJsonObject{{"nickname", "阿明"},
                                                              {"gender", "female"},
                                                              {"birthday", "2001-02-03"}}}}}});
    navigator.show();
    navigator.activateWindow();
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }));
    ProfileDialog *dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(answer->value.has_value());
    auto *nickname = dialog->findChild<QLineEdit *>("profileNickname");
    ASSERT_TRUE(waitFor([&] { return nickname->hasFocus(); }));
    EXPECT_EQ(nickname->text(), "小明");
    nickname->selectAll();
    QTest::keyClicks(nickname, "Go");
    ASSERT_TRUE(waitFor([&] { return dialog->birthday() == QStringLiteral("2001-02-03"); }, std::chrono::seconds(10)));
    EXPECT_EQ(dialog->nicknameText(), "Go");
    EXPECT_EQ(dialog->gender(), "female");
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("profileNickname")->hasFocus());
}

TEST_F(ProfileDialogTest, SavesTheEditedValuesAndReportsAFailure)
{
    signIn({{"nickname", "小明"}, {"gender", "male"}, {"birthday", "2014-06-01"}});
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->wide());
    EXPECT_EQ(dialog->nicknameText(), "小明");
    EXPECT_EQ(dialog->gender(), std::optional<QString>("male"));
    EXPECT_EQ(dialog->avatar(), std::optional<QString>(""));
    EXPECT_TRUE(dialog->findChild<QPushButton *>("profileGender_male")->property("selected").toBool());

    // Deselecting the gender, clearing the birthday, a preset, blanks around the nickname.
    dialog->toggleGender("male");
    dialog->clearBirthday();
    click(dialog, "preset3");
    EXPECT_TRUE(dialog->findChild<QAbstractButton *>("preset3")->property("marked").toBool());
    dialog->findChild<QLineEdit *>("profileNickname")->setText("  小红 ");

    backend.script("POST", kAuth + "profile", {{"status", 500}, {"body", "oops"}});
    click(dialog, "profileSave");
    ASSERT_TRUE(waitFor([&] { return dialog->error().has_value() && !dialog->saving(); }));
    EXPECT_EQ(dialog->error(), std::optional<QString>("请求失败（500）"));
    EXPECT_EQ(dialog->nicknameText(), "  小红 ");  // the edits stay

    click(dialog, "profileSave");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    EXPECT_EQ(answer->value, true);
    EXPECT_EQ(toast(), "资料已更新");
    const QJsonObject sent = requestsTo("POST", kAuth + "profile").last().json();
    EXPECT_EQ(sent, (QJsonObject{{"nickname", "小红"},
                                 {"avatar", avatar_rules::presets()[3]},
                                 {"gender", ""},
                                 {"birthday", ""}}));
    EXPECT_EQ(AuthService::instance().nickname(), std::optional<QString>("小红"));
}

TEST_F(ProfileDialogTest, AnAvatarNeverSetIsLeftOutOfTheSave)
{
    backend.addAccount("13800000011", "secret");
    runTask(AuthService::instance().login("13800000011", "secret"));
    // The backend's record lacks an avatar: the service keeps none.
    backend.script("GET", kAuth + "me",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"nickname", "阿明"}}}}}});
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->avatar(), std::nullopt);
    dialog->findChild<QLineEdit *>("profileNickname")->setText("");
    click(dialog, "profileSave");
    ASSERT_TRUE(waitFor([&] { return answer->value.has_value(); }));
    const QJsonObject sent = requestsTo("POST", kAuth + "profile").last().json();
    EXPECT_FALSE(sent.contains("avatar"));
    EXPECT_EQ(sent.value("nickname").toString(), "");
    EXPECT_EQ(AuthService::instance().nickname(), std::optional<QString>("阿明"));
}

TEST_F(ProfileDialogTest, IdentitiesListUnbindAndBindByQr)
{
    signIn();
    // A bound WeChat without a nickname there, twice (the first counts), and an unknown provider.
    backend.script("GET", kAuth + "identities",
                   {{"json",
                     QJsonObject{{"status", 200},
                                 {"data", QJsonArray{QJsonObject{{"provider", "wechat"}},
                                                     QJsonObject{{"provider", "wechat"}, {"extNickname", "二号"}},
                                                     QJsonObject{{"provider", "apple"}}}}}},
                    {"delayMs", 200}});
    // Not waiting for the refreshed record: the list is still on its way.
    ProfileDialog *dialog = openProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget *>("identitiesLoading"), nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->identities().has_value(); }));
    EXPECT_EQ(labelText(dialog, "identity_wechat"), "微信 · 已绑定");
    EXPECT_EQ(labelText(dialog, "identity_alipay"), "支付宝 · 未绑定");

    // Unbinding: cancelling the confirmation sends nothing.
    click(dialog, "identityAction_wechat");
    ASSERT_TRUE(waitFor([&] { return navigator.topRoute()->objectName() == "unbindConfirm"; }));
    click(navigator.topRoute(), "unbindCancel");
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(requestsTo("DELETE", kAuth + "identities/wechat").isEmpty());
    click(dialog, "identityAction_wechat");
    ASSERT_TRUE(waitFor([&] { return navigator.topRoute()->objectName() == "unbindConfirm"; }));
    click(navigator.topRoute(), "unbindConfirmButton");
    ASSERT_TRUE(waitFor([&] { return toast() == "已解绑"; }));
    EXPECT_EQ(requestsTo("DELETE", kAuth + "identities/wechat").size(), 1);
    ASSERT_TRUE(waitFor([&] { return requestsTo("GET", kAuth + "identities").size() == 2; }));

    // Binding Alipay: the code, authorized from the test, then the list again.
    click(dialog, "identityAction_alipay");
    ASSERT_TRUE(waitFor([&] { return top<BindQrDialog>() && top<BindQrDialog>()->session().has_value(); }));
    BindQrDialog *bindQr = top<BindQrDialog>();
    EXPECT_EQ(bindQr->findChild<QLabel *>("qrCaption")->text(), "请用手机支付宝扫码授权");
    backend.authorizeQr(bindQr->session()->state);
    bindQr->findChild<QrPoller *>()->tick();
    ASSERT_TRUE(waitFor([&] { return toast() == "绑定成功"; }));
    ASSERT_TRUE(waitFor([&] { return labelText(dialog, "identity_alipay") == "支付宝 · 扫码昵称"; }));
    EXPECT_FALSE(answer->value.has_value());
}

TEST_F(ProfileDialogTest, BindQrFailureAndExpiry)
{
    signIn();
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_TRUE(waitFor([&] { return dialog->identities().has_value(); }));
    backend.script("POST", kAuth + "identities/qr", {{"status", 400}, {"json", QJsonObject{{"message", "暂不支持"}}}});
    click(dialog, "identityAction_alipay");
    ASSERT_TRUE(waitFor([&] { return top<BindQrDialog>() && top<BindQrDialog>()->error().has_value(); }));
    BindQrDialog *bindQr = top<BindQrDialog>();
    EXPECT_EQ(bindQr->error(), std::optional<QString>("暂不支持"));
    click(bindQr, "bindQrRetry");
    ASSERT_TRUE(waitFor([&] { return bindQr->session().has_value(); }));
    backend.authorizeQr(bindQr->session()->state, {}, "expired");
    bindQr->findChild<QrPoller *>()->tick();
    ASSERT_TRUE(waitFor([&] { return bindQr->expired(); }));
    backend.script("GET", kAuth + "qr/*",
                   {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"status", "failed"}}}}}});
    click(bindQr, "qrRefresh");
    ASSERT_TRUE(waitFor([&] { return bindQr->session().has_value() && !bindQr->expired(); }));
    bindQr->findChild<QrPoller *>()->tick();
    ASSERT_TRUE(waitFor([&] { return bindQr->error().has_value(); }));
    EXPECT_EQ(bindQr->error(), std::optional<QString>("绑定失败，请重试"));
    EXPECT_FALSE(bindQr->session().has_value());
}

TEST_F(ProfileDialogTest, BirthdayComesBackFromThePicker)
{
    signIn({{"birthday", "not a date"}});
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    click(dialog, "profileBirthday");
    ASSERT_TRUE(waitFor([&] { return top<BirthdayPickerDialog>() != nullptr; }));
    BirthdayPickerDialog *picker = top<BirthdayPickerDialog>();
    EXPECT_EQ(picker->model().selected(), QDate(2015, 1, 1));
    EXPECT_EQ(testsupport::unnamedButtons(dialog), QStringList());  // the profile's and the picker's
    EXPECT_EQ(testsupport::unnamedButtons(picker), QStringList());
    EXPECT_EQ(picker->findChild<QLabel *>("birthdayTitle")->text(), "选择生日");
    click(picker, "birthdayMonth");
    EXPECT_EQ(picker->findChild<QLabel *>("birthdayTitle")->text(), "选择月份");
    click(picker, "month3");
    testsupport::pumpEvents(std::chrono::milliseconds(10));
    click(picker, "day5");
    testsupport::pumpEvents(std::chrono::milliseconds(10));
    click(picker, "birthdayOk");
    ASSERT_TRUE(waitFor([&] { return dialog->birthday() == std::optional<QString>("2015-03-05"); }));

    // Cancelling keeps the birthday.
    click(dialog, "profileBirthday");
    ASSERT_TRUE(waitFor([&] { return top<BirthdayPickerDialog>() != nullptr; }));
    EXPECT_EQ(top<BirthdayPickerDialog>()->model().selected(), QDate(2015, 3, 5));
    click(top<BirthdayPickerDialog>(), "birthdayCancel");
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(dialog->birthday(), std::optional<QString>("2015-03-05"));
}

TEST_F(ProfileDialogTest, BindingAPhoneDropsEditsAndShowsTheMergedAccount)
{
    // A code sign-in by e-mail: no phone yet. The phone belongs to another account, which wins.
    runTask(AuthService::instance().sendCode("kid@example.com"));
    runTask(AuthService::instance().loginByCode("kid@example.com", "246810"));
    backend.addAccount("13800000012", "pw1234", {{"nickname", "老账号"}});
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("profilePhone")->text(), "未绑定");
    dialog->findChild<QLineEdit *>("profileNickname")->setText("没保存的");
    click(dialog, "profileBindPhone");
    ASSERT_TRUE(waitFor([&] { return top<BindAccountDialog>() != nullptr; }));
    BindAccountDialog *bind = top<BindAccountDialog>();
    bind->findChild<QLineEdit *>("bindAccount")->setText("13800000012");
    runTask(AuthService::instance().sendCode("13800000012"));
    bind->findChild<QLineEdit *>("bindCode")->setText("246810");
    click(bind, "bindConfirm");
    ASSERT_TRUE(waitFor([&] {
        return dialog->findChild<QLabel *>("profilePhone")
               && dialog->findChild<QLabel *>("profilePhone")->text() == "13800000012";
    }));
    EXPECT_NE(dialog->nicknameText(), "没保存的");
    EXPECT_EQ(dialog->nicknameText(), AuthService::instance().nickname().value_or(""));
}

TEST_F(ProfileDialogTest, AvatarIsCroppedUploadedAndKeptAsAPath)
{
    signIn();
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);

    // A failed upload keeps the crop dialog open with the text.
    upload.failure = "图片上传失败（413）";
    running.push_back(dialog->cropAndUpload(testsupport::pngOf({300, 200}, Qt::blue)));
    ASSERT_TRUE(waitFor([&] { return top<AvatarCropDialog>() != nullptr; }));
    AvatarCropDialog *crop = top<AvatarCropDialog>();
    click(crop, "cropOk");
    ASSERT_TRUE(waitFor([&] { return crop->error().has_value(); }));
    EXPECT_EQ(crop->error(), std::optional<QString>("头像上传失败：图片上传失败（413）"));
    EXPECT_FALSE(crop->busy());

    upload.failure.reset();
    click(crop, "cropOk");
    ASSERT_TRUE(waitFor([&] { return dialog->avatar() == std::optional<QString>("/api/files/a2.png"); }));
    QImage sent;
    ASSERT_TRUE(sent.loadFromData(upload.received.last(), "PNG"));
    EXPECT_EQ(sent.size(), QSize(256, 256));
    EXPECT_EQ(sent.pixelColor(128, 128), QColor(Qt::blue));
    // An uploaded avatar marks no preset; it reaches the account only with "保存".
    EXPECT_FALSE(dialog->findChild<QAbstractButton *>("preset0")->property("marked").toBool());
    EXPECT_EQ(AuthService::instance().avatar().value_or(""), "");

    // A picture the codec cannot read goes up unchanged.
    running.push_back(dialog->cropAndUpload(QByteArray("not a picture")));
    ASSERT_TRUE(waitFor([&] { return top<AvatarCropDialog>() != nullptr; }));
    click(top<AvatarCropDialog>(), "cropOk");
    ASSERT_TRUE(waitFor([&] { return upload.received.size() == 3; }));
    EXPECT_EQ(upload.received.last(), QByteArray("not a picture"));

    // Escape cancels the crop as "取消" does: nothing goes up, the avatar stays.
    const std::optional<QString> before = dialog->avatar();
    running.push_back(dialog->cropAndUpload(testsupport::pngOf({120, 120}, Qt::red)));
    ASSERT_TRUE(waitFor([&] { return top<AvatarCropDialog>() != nullptr; }));
    QTest::keyClick(top<AvatarCropDialog>(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return top<AvatarCropDialog>() == nullptr; }));
    EXPECT_EQ(top<ProfileDialog>(), dialog);
    EXPECT_EQ(dialog->avatar(), before);
    EXPECT_EQ(upload.received.size(), 3);
}

// The keyboard in the profile: it opens in 昵称 and keeps the focus over every rebuild (the bound
// identities arriving while the player types, a preset chosen with Space), the preset grid is one
// stop of Tab walked with the arrow keys, and the avatar's letter follows the name as it is typed.
TEST_F(ProfileDialogTest, TheFocusStaysWhereThePlayerIsOverEveryRebuild)
{
    signIn({{"nickname", "小明"}});
    navigator.activateWindow();
    ASSERT_TRUE(waitFor([&] { return navigator.isActiveWindow(); }));
    ProfileDialog *dialog = openLoadedProfile();
    ASSERT_NE(dialog, nullptr);
    auto *nickname = dialog->findChild<QLineEdit *>("profileNickname");
    ASSERT_TRUE(waitFor([&] { return dialog->identities().has_value(); }));
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_EQ(QApplication::focusWidget(), nickname)
        << "opens in 昵称, and the identities' arrival keeps it there; the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    // Typing goes on while the identities arrive again (a rebuild of the body).
    auto *avatarView = dialog->findChild<QWidget *>("profileAvatarView");
    ASSERT_NE(avatarView, nullptr);
    const QImage before = avatarView->grab().toImage();
    nickname->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "Go");
    // The avatar's letter is the new name's as it is typed: "G" in place of "小".
    EXPECT_NE(avatarView->grab().toImage(), before);
    runTask(dialog->loadIdentities());
    QTest::keyClicks(QApplication::focusWidget(), "ban");
    EXPECT_EQ(dialog->nicknameText(), "Goban");
    EXPECT_EQ(QApplication::focusWidget(), nickname);

    // Tab walks the dialog in few stops: the grid is one of them, whatever the number of presets.
    QList<QWidget *> stops;
    for (int i = 0; i < 30 && !stops.contains(QApplication::focusWidget()); ++i) {
        stops << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(stops.first(), nickname);
    EXPECT_EQ(QApplication::focusWidget(), nickname) << "the walk comes round to 昵称";
    QStringList cells;
    for (QWidget *stop : stops)
        if (stop->objectName().startsWith("preset"))
            cells << stop->objectName();
    EXPECT_EQ(cells, QStringList{"preset0"}) << "one stop for the grid, on its first cell while none is chosen";
    EXPECT_LT(stops.size(), 16);

    // The arrow keys inside the grid; Space chooses, and the chosen cell keeps the focus.
    auto *first = dialog->findChild<QAbstractButton *>("preset0");
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QWidget *reached = QApplication::focusWidget();
    ASSERT_NE(reached, nullptr);
    const QString name = reached->objectName();
    const int columns = dialog->wide() ? 5 : 6;
    EXPECT_EQ(name, QString("preset%1").arg(columns + 1));
    QTest::keyClick(reached, Qt::Key_Space);
    EXPECT_EQ(dialog->avatar(), avatar_rules::presets()[columns + 1]);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), name) << "the chosen cell, rebuilt, has the focus";
    EXPECT_TRUE(QApplication::focusWidget()->property("marked").toBool());
    // From the grid Shift+Tab and Tab come back to the chosen cell, the grid's one stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
}
