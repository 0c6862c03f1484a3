// Every call to the backend ends against a server that stalls: one that sends the head and then
// nothing, and one that trickles its body a byte at a time, never silent long enough for the idle
// limit. The limits are cut short here; a call without an idle or whole limit would wait for ever
// (the bound of each run).
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/device/device_service.h"
#include "services/support/support_info.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

using testsupport::runTask;
using namespace std::chrono_literals;

TEST(StalledCalls, EveryBackendCallEndsAgainstAServerThatStalls)
{
    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();
    backend.addAccount("p@example.com", "secret1");
    runTask(AuthService::instance().login("p@example.com", "secret1"));
    runTask(DeviceService::instance().init());

    backend::Limits caps;
    caps.idle = 400ms;
    caps.whole = 1500ms;
    const backend::ScopedLimitCaps capped(caps);

    QJsonArray bytes;  // about three minutes of single bytes
    for (int i = 0; i < 2000; ++i)
        bytes.append(QStringLiteral(" "));
    const struct {
        const char *what;
        QJsonObject answer;
    } stalls[] = {
        {"silent after the head", QJsonObject{{"silentAfterHead", true}}},
        {"trickling", QJsonObject{{"chunks", bytes}, {"chunkDelayMs", 100}}},
    };
    const struct {
        const char *what;
        QString method;
        QString path;
        std::function<QCoro::Task<>()> call;
    } calls[] = {
        {"the account", "GET", "/api/quorvel/c/auth/me",
         []() -> QCoro::Task<> {
             try {
                 co_await AuthService::instance().refreshMe();
             } catch (const std::exception &) {}
         }},
        {"a usage report", "POST", "/api/quorvel/stat/event",
         []() -> QCoro::Task<> { co_await DeviceService::instance().reportEvent(QStringLiteral("game_start")); }},
        {"the support contact", "GET", "/api/quorvel/c/support",
         []() -> QCoro::Task<> {
             SupportContactService::instance().resetForTesting();
             co_await SupportContactService::instance().fetch();
         }},
    };
    for (const auto &call : calls) {
        for (const auto &stall : stalls) {
            SCOPED_TRACE(std::string(call.what) + ", " + stall.what);
            backend.script(call.method, call.path, stall.answer);
            EXPECT_NO_THROW(runTask(call.call(), 20s));
            backend.clearScripts();
        }
    }
}
