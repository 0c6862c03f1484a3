// Voice input against the stand-in backend's ticket and recognition socket, with the microphone
// played from a PCM file.

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/config/app_config.h"
#include "services/speech/asr_stream_service.h"
#include "services/speech/voice_module.h"
#include "support/pcm_file_recorder.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QJsonDocument>

#include <QTcpServer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

using testsupport::runTask;

using testsupport::waitFor;

namespace {

const QString kTicket = "/api/quorvel/c/ai/asr/ticket";

// One second of a quiet 220 Hz tone, 16-bit mono 16 kHz.
QString writePcm(const QString &path)
{
    QByteArray pcm(32000, Qt::Uninitialized);
    // 16000 samples of two bytes fill the 32000 bytes exactly, so none stays uninitialised. The
    // byte order is fixed explicitly, which gives the same file on every machine.
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian<qint16>(qint16(3000 * std::sin(2 * M_PI * 220 * i / 16000.0)), pcm.data() + 2 * i);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pcm);
    return path;
}

class AsrStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.pointApplicationHere();
        backend.addAccount("player@example.com", "secret1");
        runTask(AuthService::instance().login("player@example.com", "secret1"));
        script->pcmFile = writePcm(home.root() + "/question.pcm");
        // Limits of at most two seconds keep the cases where no answer comes brief.
        asr.setLimitsForTesting({std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
                                 std::chrono::milliseconds(600)});
        asr.onPartial = [this](const QString &text) { partials << text; };
        asr.onError = [this](const QString &message) { errors << message; };
    }
    // The account service is one instance for the whole process, so a sign-in left behind would
    // reach the next test.
    void TearDown() override { runTask(AuthService::instance().logout()); }

    void scriptTicket(const QString &ticket)
    {
        backend.script("POST", kTicket,
                       {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"ticket", ticket}}}}}});
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    std::shared_ptr<testsupport::RecorderScript> script = std::make_shared<testsupport::RecorderScript>();
    // The factory makes a new recorder for each call, but all of them share the script, so a test
    // can still read it when a recorder is gone. Members are initialised in the order they are
    // declared, so the script has to stay above this line.
    AsrStreamService asr{[s = script] { return std::make_unique<testsupport::PcmFileRecorder>(s); }};
    QStringList partials;
    QStringList errors;
};

}  // namespace

TEST(AsrSocketUrl, FollowsTheBackendsScheme)
{
    // The scheme follows the base address, http to ws and https to wss. The ticket is
    // percent-encoded, since a bare & in "a&b=c d" would end it there and begin another parameter.
    const std::tuple<QString, QString, QString> cases[] = {
        {"http://127.0.0.1:8080", "t1", "ws://127.0.0.1:8080/api/websocket/asr?ticket=t1"},
        {"https://api.example.com", "t1", "wss://api.example.com/api/websocket/asr?ticket=t1"},
        {"https://api.example.com", "a&b=c d", "wss://api.example.com/api/websocket/asr?ticket=a%26b%3Dc%20d"},
    };
    for (const auto &[base, ticket, expected] : cases)
        EXPECT_EQ(asrSocketUrl(base, ticket), expected);
}

TEST_F(AsrStreamTest, SpokenAudioBecomesPartialTextsAndAFinalQuestion)
{
    ASSERT_TRUE(runTask(asr.start())) << errors.join(" / ").toStdString();
    EXPECT_EQ(asr.state(), AsrStreamState::listening);
    ASSERT_TRUE(waitFor([&] { return partials.size() == 3; }));
    EXPECT_EQ(partials, (QStringList{"黑棋", "黑棋下一步", "黑棋下一步怎么走"}));
    // The final text ends in a question mark that the last partial lacks, so this shows that the
    // final one was used.
    EXPECT_EQ(runTask(asr.stopAndFinish()), QString("黑棋下一步怎么走？"));
    EXPECT_EQ(asr.state(), AsrStreamState::idle);
    EXPECT_FALSE(script->running);
    EXPECT_TRUE(errors.isEmpty());
    const auto log = backend.log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().path, kTicket);
    EXPECT_TRUE(log.last().hasHeader("x-auth-token"));

    // A second recognition works the same way; stopping without one answers none.
    EXPECT_EQ(runTask(asr.stopAndFinish()), std::nullopt);
    // Without this the three old texts would satisfy the next wait at once.
    partials.clear();
    ASSERT_TRUE(runTask(asr.start())) << errors.join(" / ").toStdString();
    ASSERT_TRUE(waitFor([&] { return partials.size() == 3; }));
    EXPECT_EQ(runTask(asr.stopAndFinish()), QString("黑棋下一步怎么走？"));
}

TEST_F(AsrStreamTest, WhenNoFinalTextComesTheLastPartialIsTheQuestion)
{
    struct Case {
        const char *ticket;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"asr-close-1", QString("黑棋下一步怎么走")},  // closes after the end frame
        {"asr-silent-1", std::nullopt},                // answers nothing: the wait runs out
    };
    for (const Case &c : cases) {
        partials.clear();
        scriptTicket(c.ticket);
        ASSERT_TRUE(runTask(asr.start())) << c.ticket << errors.join(" / ").toStdString();
        // The silent ticket brings no partial texts, so waiting for three would only run out.
        if (c.result) {
            ASSERT_TRUE(waitFor([&] { return partials.size() == 3; })) << c.ticket;
        }
        EXPECT_EQ(runTask(asr.stopAndFinish()), c.result) << c.ticket;
        // Neither ending is a failure: the missing final text shows only in the result.
        EXPECT_TRUE(errors.isEmpty()) << c.ticket;
    }
}

TEST_F(AsrStreamTest, EveryFailureIsReportedAndStopsTheMicrophone)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        bool started;  // start() answers true, the failure comes later
        QString message;
    };
    const Case cases[] = {
        {"no permission", [&] { script->permission = false; }, false, "无法使用麦克风，请在系统设置里允许"},
        {"no microphone", [&] { script->startError = "没有可用的麦克风"; }, false, "麦克风打不开：没有可用的麦克风"},
        {"no ticket",
         [&] {
             backend.script("POST", kTicket, {{"json", QJsonObject{{"status", 200}, {"data", QJsonObject{}}}}});
         },
         false, "语音识别启动失败：没有拿到语音通道凭证"},
        {"server error frame", [&] { scriptTicket("asr-error-1"); }, true, "识别服务繁忙，请稍后再试"},
        {"connection broken", [&] { scriptTicket("asr-drop-1"); }, true, "语音连接中断"},
        // Far beyond any recognition frame: the socket ends the connection once the message
        // passes its bound, long before the rest has come.
        {"a message far too large", [&] { scriptTicket("asr-flood-1"); }, true, "语音连接中断"},
        {"microphone unplugged", [&] { script->breakAfter = 2; }, true, "录音中断：设备被拔出"},
    };
    for (const Case &c : cases) {
        // Clears what the case before arranged; otherwise the refused permission of the first one
        // would fail all that follow.
        script->reset();
        errors.clear();
        c.arrange();
        EXPECT_EQ(runTask(asr.start()), c.started) << c.what;
        // Serves both kinds of case: when start() answers false the error has already been
        // reported, and when it answers true the error arrives later through the event loop.
        ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); })) << c.what;
        // The whole list is compared, so reporting the same failure twice, for instance when the
        // socket closes afterwards, would not pass.
        EXPECT_EQ(errors, QStringList{c.message}) << c.what;
        EXPECT_EQ(asr.state(), AsrStreamState::failed) << c.what;
        EXPECT_FALSE(script->running) << c.what;
        // The next start begins afresh.
        script->reset();
        errors.clear();
        // The same service object runs through all the cases, so each one also shows that a failed
        // recognition does not block the next.
        ASSERT_TRUE(runTask(asr.start())) << c.what << errors.join(" / ").toStdString();
        runTask(asr.cancel());
        EXPECT_EQ(asr.state(), AsrStreamState::idle) << c.what;
    }
}

TEST_F(AsrStreamTest, WithoutTheVoiceModuleNothingIsRecordedAndThePlayerIsToldWhy)
{
    // The module path holds for the whole process. Restoring it in a destructor also covers an
    // ASSERT that leaves the test early, which would otherwise leave later tests without the
    // module.
    struct RestorePath {
        ~RestorePath() { voice_module::setPath(voice_module::defaultPath()); }
    } restore;
    voice_module::setPath(home.root() + "/libVoiceInput.so");
    scriptTicket("asr-final-1");
    EXPECT_FALSE(runTask(asr.start()));
    EXPECT_EQ(errors, QStringList{"语音识别启动失败：找不到语音输入组件"});
    EXPECT_EQ(script->starts, 0);
    // The machine's own recorder is tried directly, because the service in this fixture uses the
    // file recorder and would not show how this one reports the missing module.
    MachineRecorder microphone;
    try {
        runTask(microphone.start());
        ADD_FAILURE() << "the microphone started without its module";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "找不到语音输入组件");
    }
    // Once the module is back, the next question goes through without a restart.
    voice_module::setPath(voice_module::defaultPath());
    errors.clear();
    ASSERT_TRUE(runTask(asr.start())) << errors.join(" / ").toStdString();
    runTask(asr.cancel());
}

TEST_F(AsrStreamTest, ALoginRequiredIsRaisedAndLeavesItIdle)
{
    runTask(AuthService::instance().logout());
    // A missing sign-in reaches the caller as an exception and not through onError, so the list of
    // errors stays empty.
    EXPECT_THROW(runTask(asr.start()), AuthRequiredException);
    EXPECT_EQ(asr.state(), AsrStreamState::idle);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(script->starts, 0);
}

TEST_F(AsrStreamTest, ASocketThatNeverOpensRunsOutOfTime)
{
    QTcpServer mute;  // accepts and never answers the handshake
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    QFile config(home.home() + "/.quorvel/config.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QJsonDocument(QJsonObject{{"backend_url", QString("http://127.0.0.1:%1").arg(mute.serverPort())}})
                     .toJson());
    config.close();
    // Drops the settings already loaded, so that the load below reads the new address. The file is
    // closed first, as its text might otherwise still sit in the buffer.
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
    // Brings its own ticket source: the configured address now leads to the mute server, which
    // would not answer a ticket request either, and the test is about the socket.
    AsrStreamService slow([s = script] { return std::make_unique<testsupport::PcmFileRecorder>(s); },
                          []() -> QCoro::Task<QString> { co_return QString("asr-final-1"); });
    slow.setLimitsForTesting({std::chrono::milliseconds(1000), std::chrono::milliseconds(300),
                              std::chrono::milliseconds(300)});
    slow.onError = [this](const QString &message) { errors << message; };
    EXPECT_FALSE(runTask(slow.start()));
    EXPECT_EQ(errors, QStringList{"语音识别启动失败：连接语音服务超时"});
    EXPECT_EQ(script->starts, 0);
}

TEST_F(AsrStreamTest, AReleaseWhileConnectingEndsTheRecordingOnceConnected)
{
    // The delay holds the service in the connecting state long enough for the release to fall into
    // it.
    backend.script("POST", kTicket,
                   {{"delayMs", 300},
                    {"json", QJsonObject{{"status", 200}, {"data", QJsonObject{{"ticket", "asr-final-9"}}}}}});
    std::optional<bool> started;
    // A coroutine keeps its arguments, never a temporary lambda's captures.
    auto startInto = [](AsrStreamService *service, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await service->start();
    };
    // A QCoro task runs at once up to its first suspension, so the state can be checked in the
    // next line without turning the event loop.
    auto starting = startInto(&asr, &started);
    ASSERT_EQ(asr.state(), AsrStreamState::connecting);
    const auto result = runTask(asr.stopAndFinish());
    // The coroutine writes into a local variable of this test, so it has to finish before the test
    // returns.
    ASSERT_TRUE(waitFor([&] { return started.has_value(); }));
    // An early release is not a failed start: the connection came up, and only the recording was
    // left out.
    EXPECT_TRUE(*started);
    EXPECT_EQ(result, std::nullopt);  // the button was up before a word was recorded
    EXPECT_EQ(script->starts, 0);
    EXPECT_EQ(script->bytesSent, 0);
    EXPECT_EQ(asr.state(), AsrStreamState::idle);
}

TEST_F(AsrStreamTest, CancelDropsEverything)
{
    ASSERT_TRUE(runTask(asr.start())) << errors.join(" / ").toStdString();
    ASSERT_TRUE(waitFor([&] { return !partials.isEmpty(); }));
    runTask(asr.cancel());
    EXPECT_EQ(asr.state(), AsrStreamState::idle);
    EXPECT_FALSE(script->running);
    // Kept so that the check after 50 ms of events shows that no more audio leaves once cancel has
    // returned.
    const qint64 sent = script->bytesSent;
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(script->bytesSent, sent);
    // Partial texts had already come, yet a cancelled recognition does not fall back to the last
    // of them.
    EXPECT_EQ(runTask(asr.stopAndFinish()), std::nullopt);
}
