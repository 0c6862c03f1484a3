// Telemetry against the stand-in backend: bodies, the token header, and that a report never
// fails its caller.
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/device/device_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using testsupport::runTask;
using testsupport::StandinBackend;
using testsupport::TempHome;
using namespace std::chrono_literals;

namespace {

class DeviceTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override { backend.pointApplicationHere(); }
    TempHome home;
    StandinBackend backend;
    DeviceService &device = DeviceService::instance();
};

}  // namespace

// init() is not called here, so there is no id to report under. All three kinds of report must
// still run to their end, and the empty log shows that they gave up before sending.
TEST_F(DeviceTelemetryTest, NothingIsSentBeforeTheDeviceHasAnId)
{
    runTask(device.reportEvent("game_start"));
    runTask(device.reportPerf("move", 50, 1234));
    runTask(device.reportOpen());
    EXPECT_TRUE(backend.log().isEmpty());
}

TEST_F(DeviceTelemetryTest, ReportsCarryTheirBodiesAndTheTokenWhenSignedIn)
{
    // init() has to come first: it provides the id, and the next line dereferences deviceId()
    // without checking it.
    runTask(device.init());
    const QString id = *device.deviceId();
    runTask(device.reportEvent("engine_ready", QJsonObject{{"startupMs", 1200}, {"backend", "OpenCL"}}));
    runTask(device.reportEvent("game_start"));
    runTask(device.reportPerf("suggest_deep", 3000, 4210));
    runTask(device.reportOpen());
    backend.addAccount("p@example.com", "secret1");
    runTask(AuthService::instance().login("p@example.com", "secret1"));
    runTask(device.reportEvent("login_success"));

    const auto log = backend.log();
    // Four reports, the login at index 4 and login_success at index 5 make six; init() and
    // addAccount() add no entry. ASSERT stops the test here because the lines below index into the
    // log.
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0].path, "/api/quorvel/stat/event");
    // The payload travels as one JSON text inside the body.
    const QJsonObject event = log[0].json();
    EXPECT_EQ(event.value("deviceId"), id);
    EXPECT_EQ(event.value("event"), "engine_ready");
    ASSERT_TRUE(event.value("payload").isString());
    // Comparing parsed objects leaves key order and spacing of the inner text free.
    EXPECT_EQ(QJsonDocument::fromJson(event.value("payload").toString().toUtf8()).object(),
              (QJsonObject{{"startupMs", 1200}, {"backend", "OpenCL"}}));
    // Equality of the whole object also proves that an event without a payload carries no payload
    // key at all.
    EXPECT_EQ(log[1].json(), (QJsonObject{{"deviceId", id}, {"event", "game_start"}}));
    EXPECT_EQ(log[2].path, "/api/quorvel/stat/perf");
    EXPECT_EQ(log[2].json(),
              (QJsonObject{{"deviceId", id}, {"kind", "suggest_deep"}, {"visits", 3000}, {"durationMs", 4210}}));

    EXPECT_EQ(log[3].path, "/api/quorvel/stat/open");
    const QJsonObject open = log[3].json();
    EXPECT_EQ(open.value("deviceId"), id);
    EXPECT_EQ(open.value("platform"), "macos");
    EXPECT_EQ(open.value("appVersion"), "1.2.2+132");
    EXPECT_GT(open.value("cores").toInt(), 0);
    EXPECT_GT(open.value("ramMb").toInt(), 0);
    EXPECT_TRUE(open.value("arch") == "x64" || open.value("arch") == "arm64");
    // The key has to be absent, not merely false.
    EXPECT_FALSE(open.contains("translated"));

    // Indexes 0 to 3 went out before the login, so they must lack the token; index 4 is the login
    // request itself.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(log[i].header("content-type"), "application/json");
        EXPECT_FALSE(log[i].hasHeader("x-auth-token"));
    }
    EXPECT_EQ(log[5].header("x-auth-token"), *AuthService::instance().token());
}

// A silent, refusing or failing backend: every report ends by itself and nothing reaches the caller.
TEST_F(DeviceTelemetryTest, AFailingBackendNeverReachesTheCaller)
{
    runTask(device.init());
    // The caps hold until the end of the test. At 300 ms they lie far below the 20 s given to
    // runTask, so a report to a silent backend ends by its own limit.
    backend::ScopedLimitCaps caps({300ms, 300ms, std::nullopt, std::nullopt});
    backend.script("", "/api/quorvel/stat/*", {{"silent", true}});
    EXPECT_NO_THROW(runTask(device.reportEvent("game_over"), 20s));
    backend.script("", "/api/quorvel/stat/*", {{"status", 500}, {"body", "oops"}});
    EXPECT_NO_THROW(runTask(device.reportPerf("move", 1, 2), 20s));
    backend.script("", "/api/quorvel/stat/*", {{"close", true}});
    EXPECT_NO_THROW(runTask(device.reportOpen(), 20s));
    QSet<QString> paths;
    // A set ignores order and repeats. It shows that each report did reach the backend, so the
    // absence of an exception is not due to nothing having been sent.
    for (const auto &request : backend.log())
        paths.insert(request.path);
    EXPECT_EQ(paths, QSet<QString>({"/api/quorvel/stat/event", "/api/quorvel/stat/perf", "/api/quorvel/stat/open"}));
}
