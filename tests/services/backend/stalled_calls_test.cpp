// Every call to the backend ends against a server that stalls: one that sends the head and then
// nothing, and one that trickles its body a byte at a time, never silent long enough for the idle
// limit. (Calls that wait in a dialog the player cannot leave, or under a reading aloud that
// cannot end, most of all: feedback, its pictures, the voice-input ticket, speech synthesis.) The limits are cut short here; a call without an idle or whole limit would wait for ever
// (the bound of each run).
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/device/device_service.h"
#include "services/speech/asr_stream_service.h"
#include "services/speech/speech_synthesis.h"
#include "services/support/feedback_service.h"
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
        {"feedback", "POST", "/api/quorvel/feedback",
         []() -> QCoro::Task<> {
             try {
                 co_await FeedbackService().submit("bug", "<p>卡住了</p>", "");
             } catch (const std::exception &) {}
         }},
        {"a feedback picture", "POST", "/api/quorvel/feedback/image",
         []() -> QCoro::Task<> {
             try {
                 co_await FeedbackService().uploadImage(QByteArray(2048, 'p'), "paste.png");
             } catch (const std::exception &) {}
         }},
        {"the voice-input ticket", "POST", "/api/quorvel/c/ai/asr/ticket",
         []() -> QCoro::Task<> {
             try {
                 co_await requestAsrTicket();
             } catch (const std::exception &) {}
         }},
        {"speech synthesis", "POST", "/api/quorvel/c/v2/ai/tts",
         []() -> QCoro::Task<> {
             try {
                 co_await requestSynthesis("黑棋这一手很厚实。", "zh_female_cancan_uranus_bigtts");
             } catch (const std::exception &) {}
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
