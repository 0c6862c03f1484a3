// The test main's promise, tried on itself: every process-wide object a test can leave changed is
// back as at start in the next test, whatever the order (ctest runs this program shuffled as well),
// and a test that leaves detached work running fails.
#include "support/run_task.h"

#include "support/fault_http_server.h"
#include "support/queued_work.h"

#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/instance_lock.h"
#include "services/config/private_file.h"
#include "services/desktop/url_opener.h"
#include "services/device/device_service.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "services/records/game_resume_store.h"
#include "services/speech/voice_module.h"
#include "services/support/support_info.h"
#include "services/update/updater_service.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/binding.h"
#include "toolkit/completer.h"
#include "toolkit/entry.h"
#include "toolkit/licence_list.h"
#include "toolkit/licence_registry.h"
#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/web_module.h"
#include "ui/shell/feed_updater.h"
#include "ui/shell/feedback_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

extern "C" int quorvel_app_main(toolkit::HostContext *context);

namespace {

using namespace std::chrono_literals;
using testsupport::runTask;

// An updater that only counts how often the service configured it.
class CountingUpdater : public AppUpdater {
public:
    QCoro::Task<> setFeedUrl(QString) override
    {
        ++feedUrlsSet;
        co_return;
    }
    QCoro::Task<> setScheduledCheckInterval(int) override { co_return; }
    QCoro::Task<> checkForUpdates(bool) override { co_return; }
    int feedUrlsSet = 0;
};

// Lives as long as the process: only a reset, not its end, can clear what points at it.
CountingUpdater &leftUpdater()
{
    static CountingUpdater updater;
    return updater;
}
toolkit::BinaryMessenger &leftMessenger()
{
    static auto *messenger = new toolkit::BinaryMessenger;  // never destroyed
    return *messenger;
}

// Runs `act` on a shown, active window of two buttons, the focus ring following the focus.
void keyboardFocusWindow(const std::function<void(QWidget &)> &act)
{
    focus_ring::install();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->addWidget(new QPushButton(QStringLiteral("一")));
    column->addWidget(new QPushButton(QStringLiteral("二")));
    window.show();
    window.activateWindow();
    testsupport::waitFor([&window] { return QApplication::activeWindow() == &window; });
    window.findChildren<QPushButton *>().first()->setFocus(Qt::OtherFocusReason);
    act(window);
}

// Runs the library's entry as the host does, on a window of its own that goes at once.
void startApplication()
{
    QMainWindow window;
    auto *content = new QWidget;
    window.setCentralWidget(content);
    toolkit::HostContext context{toolkit::kAbiVersion, content, &leftMessenger()};
    EXPECT_EQ(quorvel_app_main(&context), 0);
    testsupport::drainQueuedWork();
}

struct ProcessWide {
    std::string name;
    std::function<void()> change;  // as a test might leave it
    std::function<bool()> asAtStart;
};

// Each check may change what it looks at (the updater's is configured by asking): every test
// starts after a reset, and changes one object itself besides.
const std::vector<ProcessWide> &processWide()
{
    static const std::vector<ProcessWide> objects{
        {"AppConfig",
         [] {
             runTask([]() -> QCoro::Task<> {
                 private_file::write(co_await AppPaths::file(QStringLiteral("config.json")),
                                     R"({"backend_url": "http://127.0.0.1:9"})");
                 co_await AppConfig::load();
             }());
         },
         [] { return AppConfig::backendUrl() == AppConfig::defaultBackendUrl(); }},
        {"AuthService",
         [] {
             runTask([]() -> QCoro::Task<> {
                 private_file::write(co_await AppPaths::file(QStringLiteral("token")), "left-token");
                 co_await AuthService::instance().init();
             }());
         },
         [] { return !AuthService::instance().isLoggedIn(); }},
        {"DeviceService", [] { runTask(DeviceService::instance().init()); },
         [] { return !DeviceService::instance().deviceId().has_value(); }},
        {"NoticeService",
         [] {
             NoticeService::instance().banner.setValue(Notice{});
             NoticeService::instance().startAutoRefresh();  // as every game page does
         },
         [] {
             NoticeService &service = NoticeService::instance();
             // The return to the foreground refreshes only while the auto-refresh runs.
             emit qApp->applicationStateChanged(Qt::ApplicationActive);
             const bool refreshed = toolkit::detachedRunning() > 0;
             testsupport::waitForDetachedWork();
             return !service.banner.value().has_value() && !service.autoRefreshing() && !refreshed
                    && !service.lastRefresh();
         }},
        {"GameResumeStore", [] { GameResumeStore::instance().savesFailing.setValue(true); },
         [] { return !GameResumeStore::instance().savesFailing.value(); }},
        {"GameRecordService", [] { GameRecordService::instance().queueFailing.setValue(true); },
         [] { return !GameRecordService::instance().queueFailing.value(); }},
        {"messenger",
         [] {
             toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, &leftMessenger()});
         },
         [] { return toolkit::defaultMessenger() == nullptr; }},
        {"backend limit caps",
         [] {
             // Never ends: the caps stay until the reset. Kept from a static (never freed), so that
             // the leak checker counts them kept, not lost.
             static auto *held = new std::vector<backend::ScopedLimitCaps *>;
             held->push_back(new backend::ScopedLimitCaps(backend::Limits{1ms, 1ms, 1ms, 1ms}));
         },
         [] {
             const backend::Limits wide{1h, 1h, 1h, 1h};
             const backend::Limits applied = backend::appliedLimits(wide);
             return applied.connect == wide.connect && applied.head == wide.head && applied.idle == wide.idle
                    && applied.whole == wide.whole;
         }},
        {"link opener command", [] { url_opener::setOpenCommand(QStringLiteral("/bin/true")); },
         [] { return url_opener::openCommand() == QStringLiteral("xdg-open"); }},
        {"voice module path", [] { voice_module::setPath(QStringLiteral("/nowhere/libVoiceInput.so")); },
         [] { return voice_module::path() == voice_module::defaultPath(); }},
        {"web module path", [] { web_module::setPath(QStringLiteral("/nowhere/libWebView.so")); },
         [] { return web_module::path() == web_module::defaultPath(); }},
        {"toast timings",
         [] {
             setAppToastTimings({1ms, 1ms});
         },
         [] { return appToastTimings() == AppToastTimings{}; }},
        {"focus ring",
         [] {
             // A Tab marks the focus as moved by the keyboard, and the ring follows it.
             keyboardFocusWindow([](QWidget &window) {
                 QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                 QCoreApplication::sendEvent(&window, &tab);
             });
         },
         [] {
             // The program moves the focus: without a Tab since the reset, no ring.
             QWidget *ringed = nullptr;
             keyboardFocusWindow([&ringed](QWidget &window) {
                 window.findChildren<QPushButton *>().last()->setFocus(Qt::OtherFocusReason);
                 ringed = focus_ring::ringedControl();
             });
             return ringed == nullptr;
         }},
        {"update feed address",
         [] { runTask(FeedUpdater::instance().setFeedUrl(QStringLiteral("http://127.0.0.1:9"))); },
         [] { return FeedUpdater::instance().feedUrl().isEmpty(); }},
        {"feedback draft",
         [] {
             FeedbackDialog dialog;
             dialog.findChild<QTextEdit *>(QStringLiteral("feedbackEditor"))->setPlainText(QStringLiteral("写了一半"));
         },
         [] {
             const FeedbackDialog dialog;
             return dialog.findChild<QTextEdit *>(QStringLiteral("feedbackEditor"))->toPlainText().isEmpty();
         }},
        {"SupportContactService",
         [] {
             const QByteArray body = R"({"data": {"wechat": "left-by-a-test"}})";
             testsupport::FaultHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                                     + QByteArray::number(body.size()) + "\r\n",
                                                 body, testsupport::FaultHttpServer::Then::close);
             QJsonObject config;
             config.insert(QStringLiteral("backend_url"), server.url(QString()));
             runTask([](QByteArray text) -> QCoro::Task<> {
                 private_file::write(co_await AppPaths::file(QStringLiteral("config.json")), text);
                 co_await AppConfig::load();
                 co_await SupportContactService::instance().fetch();
             }(QJsonDocument(config).toJson()));
         },
         [] { return !SupportContactService::instance().cached().has_value(); }},
        {"licence collectors",
         [] {
             toolkit::LicenceRegistry::instance().addLicence([] {
                 return QList<toolkit::LicenceEntry>{{{QStringLiteral("left by a test")}, QString()}};
             });
         },
         [] {
             return toolkit::LicenceRegistry::instance().licences().size()
                    == toolkit::LicenceRegistry::toolkitLicences().size();
         }},
        {"UpdaterService",
         [] {
             UpdaterService::setUpdater(&leftUpdater());
             runTask(UpdaterService::init());
         },
         [] {
             // Configured again: the configuration of an earlier test was forgotten.
             CountingUpdater fresh;
             UpdaterService::setUpdater(&fresh);
             runTask(UpdaterService::init());
             UpdaterService::setUpdater(nullptr);
             return fresh.feedUrlsSet == 1;
         }},
        // Last: its check starts the application, which sets the messenger and the updater.
        {"application entry", [] { startApplication(); },
         [] {
             // Started anew, the entry takes this test's data folder, clearing what an interrupted
             // write left there, and adds its licences once.
             const QString folder = AppPaths::dataDirNow();
             QDir().mkpath(folder);
             QFile leftover(folder + QStringLiteral("/token.tmp.Ab12Cd"));
             leftover.open(QIODevice::WriteOnly);
             leftover.close();
             startApplication();
             const QStringList packages = toolkit::LicenceList().packages();
             return !leftover.exists() && claimDataFolder().takenByAnother
                    && packages.count(QStringLiteral("KataGo")) == 1;
         }},
    };
    return objects;
}

class ProcessState : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProcessState, WhatOneTestLeavesIsGoneInTheNext)
{
    for (const ProcessWide &object : processWide())
        EXPECT_TRUE(object.asAtStart()) << object.name << " kept what an earlier test left";
    // The checks themselves load the configuration (the feedback dialog asks for the support
    // contact): the change starts from a fresh process state again.
    ASSERT_TRUE(testsupport::waitForDetachedWork());
    toolkit::resetProcessState();
    const ProcessWide &mine = processWide()[GetParam()];
    mine.change();
    EXPECT_FALSE(mine.asAtStart()) << mine.name << ": the change did not take, so the probe proves nothing";
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

INSTANTIATE_TEST_SUITE_P(Objects, ProcessState, ::testing::Range<std::size_t>(0, processWide().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             std::string name = processWide()[info.param].name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Every reset registered has its row above, and every row names a registration: a process-wide
// state added without a row fails here, not in some later test that trips over it.
TEST(ProcessStateTable, HasARowForEveryRegistration)
{
    std::set<std::string> rows;
    for (const ProcessWide &object : processWide())
        rows.insert(object.name);
    for (const std::string &name : toolkit::processResetNames())
        EXPECT_TRUE(rows.erase(name) == 1) << "no row for the reset registered as \"" << name << "\"";
    for (const std::string &row : rows)
        ADD_FAILURE() << "the row \"" << row << "\" names no registered reset";
}

// Run only by the test below, in a process of their own and in this order: the first leaves every
// change above queued on the application (half as posted calls, half as zero-time timers), the
// second runs the event loop and finds everything as at start.
TEST(QueuedWork, DISABLED_LeftQueued)
{
    for (std::size_t i = 0; i < processWide().size(); ++i) {
        const std::function<void()> change = processWide()[i].change;
        if (i % 2 == 0)
            QMetaObject::invokeMethod(qApp, change, Qt::QueuedConnection);
        else
            QTimer::singleShot(0, qApp, change);
    }
}

TEST(QueuedWork, DISABLED_NextTestFindsItClean)
{
    testsupport::drainQueuedWork();  // what the earlier test left queued would run here
    for (const ProcessWide &object : processWide())
        EXPECT_TRUE(object.asAtStart()) << object.name << " changed by work an earlier test queued";
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

TEST(QueuedWork, RunsBeforeTheNextTestsReset)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_shuffle=0", "--gtest_filter=QueuedWork.DISABLED_*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(output.contains("[       OK ] QueuedWork.DISABLED_LeftQueued")) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] QueuedWork.DISABLED_NextTestFindsItClean")) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

// Run only by the test below, in a process of its own: it ends with its work still running.
TEST(DetachedWork, DISABLED_LeftRunning)
{
    toolkit::Completer<bool> later;
    QTimer::singleShot(200, qApp, [later] { later.complete(true); });
    toolkit::startDetached([](toolkit::Completer<bool> until) -> QCoro::Task<> { co_await until; }(later),
                           "left running");
}

TEST(DetachedWork, ATestThatLeavesItRunningFails)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DetachedWork.DISABLED_LeftRunning"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("still running at the end of the test")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  FAILED  ] DetachedWork.DISABLED_LeftRunning")) << output.toStdString();
}

}  // namespace
