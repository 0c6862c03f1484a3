// Cloud synthesis against the stand-in backend, whose answer is real speech from espeak-ng.

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/speech/speech_synthesis.h"
#include "services/speech/tts_service.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

const QString kTts = "/api/quorvel/c/v2/ai/tts";

// Gives each test a signed-in account on a local backend. Tests that need another state sign out
// or rewrite the configuration themselves.
class TtsBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(home.root() + "/tmp");
        home.set("TMPDIR", home.root() + "/tmp");
        backend.pointApplicationHere();
        backend.addAccount("player@example.com", "secret1");
        runTask(AuthService::instance().login("player@example.com", "secret1"));
    }
    // AuthService is one instance for the whole process, so a session left open would carry over
    // into the next test. Two tests have already signed out by the time this runs.
    void TearDown() override { runTask(AuthService::instance().logout()); }

    // Runs the task and returns the text of the expected failure. The type is part of the check:
    // an exception that is not an Error passes through and fails the test, and a task that
    // succeeds returns a text that no expectation matches.
    template <typename Error>
    QString failureOf(QCoro::Task<QByteArray> task)
    {
        try {
            runTask(std::move(task));
        } catch (const Error &error) {
            return QString::fromUtf8(error.what());
        }
        return "(no failure)";
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
};

}  // namespace

TEST_F(TtsBackendTest, AReplyIsReadInRealSynthesisedSpeech)
{
    testsupport::SoundHost host;
    host.speakReply = 0.01;
    TtsService tts;
    tts.setClipGapForTesting(5);
    runTask(tts.init());
    // Drops the requests made by the login in SetUp, so the log compared below holds only the
    // syntheses.
    backend.clearLog();
    runTask(tts.speak("黑棋这一手很厚实。白棋要补强右边！"));

    const auto speak = host.callsOf("speak");
    // The text has two sentences of 9 and 8 units, so it is read as two pieces: two requests to
    // the backend and two clips on the host.
    ASSERT_EQ(speak.size(), 2u);
    for (const auto &call : speak) {
        QFile file(*call.stringArg("path"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray audio = file.readAll();
        EXPECT_GT(audio.size(), 2000);
        // MP3 data starts either with an ID3 tag or with a frame header, whose first 11 bits are
        // all set: 0xFF, then a byte such as 0xFB, where 0xFB & 0xE0 is 0xE0. The casts matter
        // because char may be signed, and 0xFF would then compare as -1.
        EXPECT_TRUE(audio.startsWith("ID3") || (quint8(audio[0]) == 0xFF && (quint8(audio[1]) & 0xE0) == 0xE0));
    }
    const auto log = backend.log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, kTts);
    EXPECT_EQ(log[0].json(),
              (QJsonObject{{"text", "黑棋这一手很厚实。"}, {"speaker", "zh_female_cancan_uranus_bigtts"}}));
    EXPECT_EQ(log[0].header("content-type"), "application/json");
    EXPECT_FALSE(log[0].header("x-auth-token").isEmpty());
    EXPECT_FALSE(tts.speaking().value());
}

// Signed out, the backend cannot synthesise: neither a whole text nor a reply's queue raises the
// speaking flag (the "停止朗读" chip would stand for nothing) or sends a request.
TEST_F(TtsBackendTest, SignedOutTheBackendsVoiceStaysSilent)
{
    testsupport::SoundHost host;
    runTask(AuthService::instance().logout());
    TtsService tts;
    runTask(tts.init());
    bool everSpeaking = false;
    // Listening to every change catches a flag that rises and falls again during a call, which a
    // look at the final value would miss.
    QObject::connect(&tts.speaking(), &toolkit::ChangeNotifier::changed,
                     [&] { everSpeaking |= tts.speaking().value(); });
    backend.clearLog();

    runTask(tts.speak("黑棋这一手很厚实。白棋要补强右边！"));
    const std::shared_ptr<SpeechQueue> queue = tts.startQueue();
    queue->add("黑棋这一手很厚实。");
    // The queue has to be closed before finished() is awaited, as its end depends on no more
    // pieces coming. It must end here although nothing was played.
    queue->done();
    runTask(queue->finished());

    EXPECT_FALSE(everSpeaking);
    EXPECT_TRUE(backend.log().isEmpty());
    EXPECT_TRUE(host.callsOf("speak").empty());
}

TEST_F(TtsBackendTest, SynthesisFailuresCarryTheirMessages)
{
    // A refusal with an HTTP status carries the status and the body as it came.
    const QString refused = failureOf<TtsException>(requestSynthesis("", "zh_female_vv_uranus_bigtts"));
    EXPECT_TRUE(refused.startsWith("语音服务 HTTP 400：{") && refused.contains("text 和 speaker 不能为空"))
        << refused.toStdString();

    backend.script("POST", kTts, {{"status", 503}, {"body", "维护中"}});
    EXPECT_EQ(failureOf<TtsException>(requestSynthesis("你好", "zh_female_vv_uranus_bigtts")),
              "语音服务 HTTP 503：维护中");

    backend.script("POST", kTts, {{"silent", true}});
    {
        backend::Limits caps;
        caps.head = std::chrono::milliseconds(200);
        // The cap lasts until the closing brace, so the silent backend is given up after 200 ms
        // while the logout below runs under the usual limits.
        backend::ScopedLimitCaps cap(caps);
        EXPECT_EQ(failureOf<TtsException>(requestSynthesis("你好", "zh_female_vv_uranus_bigtts")),
                  "语音合成超时，请重试");
    }

    runTask(AuthService::instance().logout());
    EXPECT_EQ(failureOf<AuthRequiredException>(requestSynthesis("你好", "zh_female_vv_uranus_bigtts")),
              "未登录或登录已过期，请先登录");
}

TEST_F(TtsBackendTest, AnUnreachableBackendIsANetworkError)
{
    // SetUp has already signed in, so the request gets past the login check and fails at the
    // connection. Opening a file creates no folders, so .quorvel must exist by now.
    QFile config(home.home() + "/.quorvel/config.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QJsonDocument(QJsonObject{
                                   {"backend_url", QString("http://127.0.0.1:%1").arg(testsupport::closedPort())}})
                     .toJson());
    // Closing flushes the buffered text to disk. Only then can the configuration be reset and
    // loaded again with the new address.
    config.close();
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
    EXPECT_TRUE(failureOf<TtsException>(requestSynthesis("你好", "zh_female_vv_uranus_bigtts"))
                    .startsWith("网络错误："));
}
