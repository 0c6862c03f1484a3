// The keyboard inside every modal route the program opens: Tab and Shift+Tab go round the
// dialog's own controls, and nothing on the page behind the dim barrier takes the focus or a key.
#include "controller/game_controller.h"
#include "services/config/app_paths.h"
#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "services/update/appcast.h"
#include "support/focus_marks.h"
#include "support/png_bytes.h"
#include "support/run_task.h"
#include "support/test_engine.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/account_dialog.h"
#include "ui/account/bind_account_dialog.h"
#include "ui/account/birthday_picker.h"
#include "ui/account/change_password_dialog.h"
#include "ui/account/delete_account_dialog.h"
#include "ui/account/login_dialog.h"
#include "ui/account/profile_dialog.h"
#include "ui/cloud/game_history_dialog.h"
#include "ui/cloud/game_share_dialog.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/game/flow_dialog.h"
#include "ui/game/game_settings_dialog.h"
#include "ui/game/setup_done_dialog.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/feed_updater.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/licence_dialog.h"
#include "ui/shell/notice_center_dialog.h"
#include "ui/shell/whats_new_dialog.h"
#include "ui/speech/sound_settings_dialog.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::pumpEvents;
using testsupport::waitFor;

namespace {

// What a route is opened over: the page, and what it may need.
struct Stage {
    QWidget *page;
    toolkit::RootNavigator *navigator;
    GameController *controller;
    SoundService *sound;
    TtsService *tts;
    std::vector<QCoro::Task<>> *running;
};

QCoro::Task<> ignore(QCoro::Task<QVariant> route)
{
    co_await std::move(route);
}
template <typename T>
QCoro::Task<> ignoreAny(QCoro::Task<T> shown)
{
    co_await std::move(shown);
}

AvatarUpload noUpload()
{
    return [](QByteArray, QString) -> QCoro::Task<QString> { co_return QStringLiteral("/api/avatar.png"); };
}

// One way into a route; `depth` routes are open once it is there (a dialog opened from another).
struct ModalRoute {
    const char *name;
    std::function<void(Stage &)> open;
    int depth = 1;
};

void push(Stage &s, QWidget *route)
{
    s.running->push_back(ignore(s.navigator->push(route)));
}

const ModalRoute kRoutes[] = {
    // The account's dialogs.
    {"登录", [](Stage &s) { s.running->push_back(ignoreAny(showLoginDialog(s.page))); }},
    {"绑定手机", [](Stage &s) { s.running->push_back(ignoreAny(showBindAccountDialog(s.page))); }},
    {"修改密码", [](Stage &s) { s.running->push_back(ignoreAny(showChangePasswordDialog(s.page))); }},
    {"注销账号", [](Stage &s) { s.running->push_back(ignoreAny(showDeleteAccountDialog(s.page))); }},
    {"生日",
     [](Stage &s) {
         s.running->push_back(ignoreAny(showBirthdayPicker(s.page, QDate(1920, 1, 1), QDate(2000, 6, 15),
                                                           QDate::currentDate())));
     }},
    {"个人资料",
     [](Stage &s) {
         s.running->push_back(ignore(account_ui::showRoute(s.page, new ProfileDialog(noUpload()), true)));
     }},
    {"裁剪头像",
     [](Stage &s) {
         auto *crop = new AvatarCropDialog(testsupport::pngOf(QSize(64, 48), Qt::darkGreen), noUpload());
         s.running->push_back(ignore(account_ui::showRoute(s.page, crop, false)));
     }},
    {"扫码绑定",
     [](Stage &s) {
         auto *bind = new BindQrDialog(QStringLiteral("alipay"), QStringLiteral("支付宝"));
         s.running->push_back(ignore(account_ui::showRoute(s.page, bind, true)));
     }},
    {"解绑确认",
     [](Stage &s) {
         auto *profile = new ProfileDialog(noUpload());
         s.running->push_back(ignore(account_ui::showRoute(s.page, profile, true)));
         s.running->push_back(profile->unbind(QStringLiteral("wechat")));
     },
     2},
    // The cloud's.
    {"对局历史", [](Stage &s) { push(s, new GameHistoryDialog([](qint64) {})); }},
    {"成长报告", [](Stage &s) { push(s, new GrowthReportDialog); }},
    {"分享对局",
     [](Stage &s) {
         // Shared already: the note is open to typing.
         GameRecordSummary record;
         record.id = 7;
         record.moveCount = 120;
         record.visibility = ShareVisibility::link;
         record.shareToken = QStringLiteral("k7Qx2");
         push(s, new GameShareDialog(record));
     }},
    {"删除确认",
     [](Stage &s) {
         s.running->push_back(ignoreAny(kit::confirm(s.page, QStringLiteral("删除对局"),
                                                     QStringLiteral("删除后无法恢复。"), QStringLiteral("取消"),
                                                     QStringLiteral("删除"), true)));
     }},
    // The header's.
    {"关于", [](Stage &s) { push(s, new AboutDialog); }},
    {"开源许可", [](Stage &s) { push(s, new LicenceDialog); }},
    {"更新说明",
     [](Stage &s) {
         push(s, new WhatsNewDialog({QStringLiteral("更快的分析"), QStringLiteral("新的棋盘")}));
     }},
    {"发现新版本",
     [](Stage &s) {
         push(s, new UpdateAvailableDialog(AppcastItem{QStringLiteral("栖岚围棋 9.0"), QStringLiteral("9.0.0"), 900,
                                                       QStringLiteral("https://example.com/download")}));
     }},
    {"意见反馈", [](Stage &s) { push(s, new FeedbackDialog); }},
    {"消息", [](Stage &s) { push(s, new NoticeCenterDialog); }},
    // Sound and speech.
    {"声音设置", [](Stage &s) { push(s, new SoundSettingsDialog(s.sound, s.tts)); }},
    {"自动朗读",
     [](Stage &s) {
         // Asked once, on the first start of a fresh installation.
         QFile fresh(testsupport::runTask(AppPaths::file(QStringLiteral("fresh_install"))));
         fresh.open(QIODevice::WriteOnly);
         fresh.close();
         s.running->push_back(maybeAskAutoSpeak(s.page, s.tts));
     }},
    // The game's.
    {"对局设置", [](Stage &s) { push(s, new GameSettingsDialog(s.controller)); }},
    {"摆棋完成", [](Stage &s) { push(s, new SetupDoneDialog(GameMode::vsAI, false)); }},
    {"认输",
     [](Stage &s) {
         auto *dialog = new FlowDialog(QStringLiteral("确认认输？"));
         dialog->addText(QStringLiteral("认输后本局结束。"));
         dialog->addButton(QStringLiteral("取消"), FlowDialog::ButtonStyle::text, false, QStringLiteral("cancel"));
         dialog->addButton(QStringLiteral("认输"), FlowDialog::ButtonStyle::filledRed, true, QStringLiteral("ok"));
         s.running->push_back(ignore(FlowDialog::run(s.page, dialog)));
     }},
    {"终局",
     [](Stage &s) {
         auto *dialog = new FlowDialog(QStringLiteral("终局"), Icon::trophy);
         dialog->addText(QStringLiteral("黑棋 胜 3.5 目"), 18, true);
         dialog->addButton(QStringLiteral("复盘"), FlowDialog::ButtonStyle::text, QStringLiteral("review"),
                           QStringLiteral("review"));
         dialog->addButton(QStringLiteral("再来一局"), FlowDialog::ButtonStyle::filledGreen, QStringLiteral("again"),
                           QStringLiteral("again"));
         s.running->push_back(ignore(FlowDialog::run(s.page, dialog)));
     }},
};

class ModalFocus : public ::testing::TestWithParam<ModalRoute> {
protected:
    ModalFocus()
    {
        theme::installLook();  // the focus ring and the keyboard's rules, as the application has them
        controller = std::make_unique<GameController>(hub.factory());
        hub.controller = controller.get();
        navigator.setNavigatorKey(&toolkit::rootNavigatorKey);
        // The page behind: a field and buttons that count what reaches them.
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(behindField);
        for (QPushButton *button : behind) {
            column->addWidget(button);
            QObject::connect(button, &QAbstractButton::clicked, page, [this] { ++pressedBehind; });
        }
        // The page's window-wide Escape, which dismisses the top dialog (as the game page's does).
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, page, [this] { navigator.dismissTop(); });
        navigator.setHome(page);
        navigator.resize(1100, 760);
        navigator.show();
        navigator.activateWindow();
        waitFor([&] { return navigator.isActiveWindow(); });
        behind[0]->setFocus(Qt::TabFocusReason);
        QObject::connect(qApp, &QApplication::focusChanged, &navigator, [this](QWidget *, QWidget *now) {
            if (now && (now == behindField || std::find(std::begin(behind), std::end(behind), now) != std::end(behind)))
                ++focusedBehind;
        });
    }
    ~ModalFocus() override
    {
        while (navigator.routeCount() > 0)
            navigator.pop();
        pumpEvents(std::chrono::milliseconds(20));
        running.clear();
        hub.controller = nullptr;
    }

    testsupport::TestEngineHub hub;
    std::unique_ptr<GameController> controller;
    SoundService sound;
    TtsService tts{[](QString text, QString) -> QCoro::Task<QByteArray> { co_return text.toUtf8(); }};
    toolkit::RootNavigator navigator;
    QLineEdit *behindField = new QLineEdit;
    QPushButton *behind[3] = {new QPushButton("模式"), new QPushButton("消息"), new QPushButton("再来一局")};
    int pressedBehind = 0;
    int focusedBehind = 0;
    std::vector<QCoro::Task<>> running;

    // Opens the row's route and waits for it; the top route, or null.
    QWidget *openRoute(const ModalRoute &row)
    {
        Stage stage{navigator.home(), &navigator, controller.get(), &sound, &tts, &running};
        row.open(stage);
        if (!waitFor([&] { return navigator.routeCount() == row.depth; }))
            return nullptr;
        pumpEvents(std::chrono::milliseconds(100));  // what the route loads or starts on opening
        return navigator.topRoute();
    }

    // Presses Tab from stop to stop until the focus comes round to the first one again (at most
    // 40 times), calling `atStop` at each stop with the focused widget.
    void walkStops(const std::function<void(QWidget *)> &atStop)
    {
        QWidget *first = nullptr;
        for (int i = 0; i < 40; ++i) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : &navigator, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || now == first)
                return;
            if (!first)
                first = now;
            atStop(now);
        }
    }
};

QString describe(QWidget *w)
{
    return w ? QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("nothing");
}

QString typedText(QWidget *w)
{
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    return {};
}

// Inside the top route's card: the route or one of its widgets.
bool insideCard(QWidget *route, QWidget *w)
{
    return w && route && (w == route || route->isAncestorOf(w));
}

}  // namespace

TEST_P(ModalFocus, TabAndShiftTabStayInsideTheCard)
{
    const ModalRoute &row = GetParam();
    Stage stage{navigator.home(), &navigator, controller.get(), &sound, &tts, &running};
    row.open(stage);
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == row.depth; })) << row.name;
    pumpEvents(std::chrono::milliseconds(100));  // what the route loads or starts on opening
    QWidget *route = navigator.topRoute();
    ASSERT_NE(route, nullptr);
    focusedBehind = 0;

    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 40; ++i) {
            QWidget *at = QApplication::focusWidget();
            QTest::keyClick(at ? at : &navigator, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *now = QApplication::focusWidget();
            ASSERT_TRUE(insideCard(route, now))
                << row.name << ": " << (key == Qt::Key_Tab ? "Tab " : "Shift+Tab ") << i + 1 << " reached "
                << (now ? now->metaObject()->className() : "nothing") << " "
                << (now ? now->objectName().toStdString() : "");
        }
    }
    EXPECT_EQ(focusedBehind, 0) << row.name;
    // A view behind that hands the focus on (a reply arriving in a field) does not take it.
    behindField->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(insideCard(route, QApplication::focusWidget())) << row.name;
    // Enter and Space go where the focus is: into the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pressedBehind, 0) << row.name;
    // A dialog the pressed button opened over this one (关于's 查看许可) is closed again.
    pumpEvents(std::chrono::milliseconds(20));
    while (navigator.routeCount() > row.depth && navigator.topRoute() != route)
        navigator.pop();
    // What the dialog set off (a request, a reading) ends before the next row.
    EXPECT_TRUE(testsupport::waitForDetachedWork()) << row.name;
}

INSTANTIATE_TEST_SUITE_P(EveryModalRoute, ModalFocus, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<ModalRoute> &info) {
                             return "route" + std::to_string(info.index);
                         });

// Every stop of Tab shows where the focus is: a field by its own outline, every other control by
// the focus ring, whole and inside the window. Tab leaves a multi-line editor as it leaves any
// other control, without typing into it.
TEST_P(ModalFocus, EveryStopShowsItsRingAndTabLeavesEveryEditor)
{
    const ModalRoute &row = GetParam();
    QWidget *route = openRoute(row);
    ASSERT_NE(route, nullptr) << row.name;
    QWidget *window = navigator.window();
    int stops = 0;
    walkStops([&](QWidget *now) {
        ++stops;
        ASSERT_TRUE(insideCard(route, now)) << row.name << ": " << describe(now).toStdString();
        if (const std::optional<QString> problem = testsupport::focusMarkProblem(now, window))
            ADD_FAILURE() << row.name << ": " << problem->toStdString();
        if (testsupport::typedInto(now)) {
            // Tab goes on, and types nothing.
            const QString before = typedText(now);
            QTest::keyClick(now, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), now) << row.name << ": Tab stays in " << describe(now).toStdString();
            EXPECT_EQ(typedText(now), before) << row.name << ": Tab typed into " << describe(now).toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        }
    });
    EXPECT_GT(stops, 0) << row.name;
    EXPECT_TRUE(testsupport::waitForDetachedWork()) << row.name;
}

// Escape on an open drop-down closes its list and nothing else: the dialog stays.
TEST_P(ModalFocus, EscapeOnAnOpenDropDownClosesTheListOnly)
{
    const ModalRoute &row = GetParam();
    QWidget *route = openRoute(row);
    ASSERT_NE(route, nullptr) << row.name;
    for (QComboBox *box : route->findChildren<QComboBox *>()) {
        if (!box->isVisible() || !box->isEnabled())
            continue;
        box->setFocus(Qt::TabFocusReason);
        box->showPopup();
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; })) << row.name;
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }))
            << row.name << ": the list of " << describe(box).toStdString() << " stayed open";
        pumpEvents(std::chrono::milliseconds(20));
        ASSERT_EQ(navigator.topRoute(), route)
            << row.name << ": Escape on " << describe(box).toStdString() << " closed the dialog";
    }
    EXPECT_TRUE(testsupport::waitForDetachedWork()) << row.name;
}

// Enter, the keypad's Enter and Space press the focused button, whichever button it is. What the
// buttons do is left out (their receivers are taken away): only the press is counted.
TEST_P(ModalFocus, EnterPressesTheFocusedButton)
{
    const ModalRoute &row = GetParam();
    QWidget *route = openRoute(row);
    ASSERT_NE(route, nullptr) << row.name;
    walkStops([&](QWidget *now) {
        auto *button = qobject_cast<QAbstractButton *>(now);
        if (!button)
            return;
        for (const auto signal : {&QAbstractButton::pressed, &QAbstractButton::released})
            QObject::disconnect(button, signal, nullptr, nullptr);
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::disconnect(button, &QAbstractButton::toggled, nullptr, nullptr);
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, button, [&presses] { ++presses; });
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 1) << row.name << ": Enter on " << describe(button).toStdString() << " ("
                              << button->text().toStdString() << button->toolTip().toStdString() << ")";
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(presses, 3) << row.name << ": " << describe(button).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), button) << row.name;
    });
    EXPECT_EQ(navigator.topRoute(), route) << row.name;
    EXPECT_TRUE(testsupport::waitForDetachedWork()) << row.name;
}
