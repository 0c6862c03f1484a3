// The game screen's header actions and the shell's start-up steps: the mode picker's choices, the
// sound settings, about and the update check, the account menu's sign-out, the device chain with
// the release notes. The game-flow dialogs and SGF files are in game_page_flow.cpp.

#include "ui/game/game_page.h"

#include "controller/status_banner_model.h"
#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/notices/notice_service.h"
#include "services/update/updater_service.h"
#include "toolkit/tasks.h"
#include "ui/cloud/growth_report_dialog.h"
#include "ui/game/game_layout_area.h"
#include "ui/kit/app_toast.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/feedback_dialog.h"
#include "ui/shell/header_bar.h"
#include "ui/shell/notice_center_dialog.h"
#include "ui/shell/whats_new_dialog.h"
#include "ui/speech/sound_settings_dialog.h"

#include <QDebug>

// Connects the header's buttons to the page and runs the steps that follow start-up. The actions
// are callables stored in the header and run later, on a tap; the asynchronous ones start detached
// and test the page before refreshing it. Mode changes go through the controller, where chooseMode
// first leaves study mode if need be. At start-up the device service is initialised first, and the
// notices and release notes follow from it.
void GamePage::wireHeader()
{
    HeaderBar::Actions &a = header_->actions();
    a.toggleFocus = [this] { setFocusMode(!focusMode()); };
    // The mode crosses as an int and is cast back to header::Mode in chooseMode, so the value must
    // come from that enum.
    a.chooseMode = [this](header::Mode mode) { chooseMode(int(mode)); };
    a.openSound = [this] {
        auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
            co_await SoundSettingsDialog::show(self, self->sound_, self->tts_);
            if (self)
                self->refresh();  // the sound button follows the music switch
        };
        toolkit::startDetached(run(this), "声音设置");
    };
    a.openGame = [this] { openGame(); };
    a.saveGame = [this] { saveGame(); };
    a.openHistory = [this] { openHistory(); };
    a.openNotices = [this] { toolkit::startDetached(showNoticeCenterDialog(this), "消息"); };
    a.feedback = [this] {
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("feedback_open")), "使用统计");
        toolkit::startDetached(showFeedbackDialog(this), "意见反馈");
    };
    a.openGrowth = [this] { toolkit::startDetached(showGrowthReportDialog(this), "成长报告"); };
    a.about = [this] { showAboutQuorvel(this); };
    a.checkUpdate = [this] { checkUpdateManually(); };
    a.logout = [this] {
        auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
            co_await AuthService::instance().logout();
            if (self)
                self->refresh();
        };
        toolkit::startDetached(run(this), "退出登录");
    };
    wireAccount();
    connect(header_, &HeaderBar::backgroundTapped, this, [this] { area_->collapseAiPanel(); });
    // The bell follows the unread notices by itself.
    auto &unread = NoticeService::instance().notices;
    // Set once by hand, since the signal only reports later changes; the connection below then
    // keeps the dot in step and ends with the header.
    header_->setBellDot(!unread.value().isEmpty());
    connect(&unread, &toolkit::ChangeNotifier::changed, header_,
            [header = header_] { header->setBellDot(!NoticeService::instance().notices.value().isEmpty()); });
    connect(&AuthService::instance(), &toolkit::ChangeNotifier::changed, this, [this] { refresh(); });
}

// Study mode is entered directly and returns early; the other choices share the coroutine below.
// From study with an open setup to AI play, the order is cancelSetup, newGame, setMode(vsAI).
void GamePage::chooseMode(int choice)
{
    const auto mode = header::Mode(choice);
    if (mode == header::Mode::study) {
        // Study mode opens a collapsed right column first; the refresh is needed only when the
        // flag has really changed.
        if (area_->flags().rightCollapsed) {
            area_->flags().rightCollapsed = false;
            refresh();
        }
        c_->startShown(c_->enterStudy(), QStringLiteral("进入做题模式"));
        return;
    }
    // Leaves study mode first (a new game), then switches.
    auto run = [](QPointer<GamePage> self, GameMode target) -> QCoro::Task<> {
        if (self->c_->studyMode()) {
            // An open setup is cancelled before the new game, so the switch does not begin with
            // the setup still active.
            if (self->c_->setupMode())
                self->c_->cancelSetup();
            co_await self->c_->newGame();
            if (!self)
                co_return;
        }
        co_await self->c_->setMode(target);
        if (!self)
            co_return;
        // The engine could not start: the picker stays where it was, and the player is told why.
        GameController *c = self->c_;
        // Failure is read from the state after the switch: AI play was asked for, the controller
        // is in another mode outside study, and it holds a message. Choosing free play therefore
        // never gives this toast.
        if (target == GameMode::vsAI && c->mode() != GameMode::vsAI && !c->studyMode() && c->errorMessage())
            showAppToast(QStringLiteral("无法切换到 AI 对弈：") + shortError(*c->errorMessage(), c->errorFailure()),
                         AppToastKind::error, std::chrono::seconds(4));
    };
    // Study has already returned above, so whatever is not vsAI here means free play.
    c_->startShown(run(this, mode == header::Mode::vsAI ? GameMode::vsAI : GameMode::freePlay),
                   QStringLiteral("切换模式"));
}

// Takes no page pointer, because nothing in it touches the page. A failed check is only logged and
// shows the player nothing from here.
void GamePage::checkUpdateManually()
{
    auto run = []() -> QCoro::Task<> {
        try {
            co_await UpdaterService::checkManually();
        } catch (const std::exception &error) {
            qDebug().noquote() << "检查更新失败（已忽略）：" + QString::fromUtf8(error.what());
        }
    };
    toolkit::startDetached(run(), "检查更新");
}

void GamePage::startDeviceChain()
{
    auto run = [](QPointer<GamePage> self) -> QCoro::Task<> {
        // Awaited before everything else, since the open report and the notices come after the
        // device's identity is set up.
        co_await DeviceService::instance().init();
        // Detached, so a slow report does not hold up the notices or the release notes.
        toolkit::startDetached(DeviceService::instance().reportOpen(), "启动报告");
        if (self)
            self->startNotices();  // the notices ask with the device's identity
        // The callback runs later, outside this coroutine, so it carries its own copy of the
        // QPointer and tests it again.
        if (self)
            self->whenFramed([self] {
                if (self)
                    toolkit::startDetached(maybeShowWhatsNew(self), "更新说明");
            });
    };
    toolkit::startDetached(run(this), "设备标识");
}
