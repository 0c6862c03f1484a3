// The test main's promise, tried on itself: every process-wide object a test can leave changed is
// back as at start in the next test, whatever the order (ctest runs this program shuffled as well),
// and a test that leaves detached work running fails.
#include "support/run_task.h"

#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/device/device_service.h"
#include "services/notices/notice_service.h"
#include "services/records/game_record_service.h"
#include "services/records/game_resume_store.h"
#include "services/update/updater_service.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/binding.h"
#include "toolkit/completer.h"
#include "toolkit/entry.h"
#include "toolkit/tasks.h"
#include "ui/cloud/login_prompt.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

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
        {"NoticeService", [] { NoticeService::instance().banner.setValue(Notice{}); },
         [] { return !NoticeService::instance().banner.value().has_value(); }},
        {"GameResumeStore", [] { GameResumeStore::instance().savesFailing.setValue(true); },
         [] { return !GameResumeStore::instance().savesFailing.value(); }},
        {"GameRecordService", [] { GameRecordService::instance().queueFailing.setValue(true); },
         [] { return !GameRecordService::instance().queueFailing.value(); }},
        {"LoginPrompt",
         [] { cloud_ui::setLoginPrompt([](QWidget *, QString) -> QCoro::Task<bool> { co_return true; }); },
         [] { return !runTask(cloud_ui::askForLogin(nullptr, QStringLiteral("登录"))); }},
        {"Messenger",
         [] {
             toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, &leftMessenger()});
         },
         [] { return toolkit::defaultMessenger() == nullptr; }},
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
    };
    return objects;
}

class ProcessState : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProcessState, WhatOneTestLeavesIsGoneInTheNext)
{
    for (const ProcessWide &object : processWide())
        EXPECT_TRUE(object.asAtStart()) << object.name << " kept what an earlier test left";
    const ProcessWide &mine = processWide()[GetParam()];
    mine.change();
    EXPECT_FALSE(mine.asAtStart()) << mine.name << ": the change did not take, so the probe proves nothing";
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}

INSTANTIATE_TEST_SUITE_P(Objects, ProcessState, ::testing::Range<std::size_t>(0, processWide().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             return processWide()[info.param].name;
                         });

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
