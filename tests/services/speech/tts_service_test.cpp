// Reading aloud against a recording host channel and a synthesis that the test drives.

#include "services/config/app_paths.h"
#include "services/speech/clip_wait.h"
#include "services/speech/tts_service.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"
#include "toolkit/completer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <deque>

using testsupport::pumpEvents;
using testsupport::runTask;

using testsupport::waitFor;

namespace {

// Runs the event loop until the condition holds (or a generous limit passes).
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A synthesis that answers "MP3:" + text at once, or, when held, when the test releases it.
struct FakeSynthesis {
    struct Call {
        QString text;
        QString voice;
    };
    std::vector<Call> calls;
    bool hold = false;
    QSet<QString> failing;  // texts whose synthesis fails
    std::deque<toolkit::Completer<bool>> held;

    TtsService::Synthesizer synthesizer()
    {
        return [this](QString text, QString voice) -> QCoro::Task<QByteArray> {
            calls.push_back({text, voice});
            if (hold) {
                held.emplace_back();
                const toolkit::Completer<bool> gate = held.back();
                co_await gate;
            }
            if (failing.contains(text))
                throw TtsException("语音服务 HTTP 500：boom");
            co_return ("MP3:" + text).toUtf8();
        };
    }
    void releaseNext()
    {
        const auto gate = held.front();
        held.pop_front();
        gate.complete(true);
    }
};

class TtsServiceTest : public ::testing::Test {
protected:
    TtsServiceTest()
    {
        QDir().mkpath(home.root() + "/tmp");
        home.set("TMPDIR", home.root() + "/tmp");
        tts.setClipGapForTesting(5);
    }
    QStringList spokenTexts() const
    {
        QStringList texts;
        for (const auto &call : host.callsOf("speak"))
            texts << QString::fromUtf8(bytesOf(*call.stringArg("path"))).mid(4);
        return texts;
    }
    // The data folder is fixed for the process at its first use (ctest runs each test alone).
    static QString dataFile(const QString &name) { return runTask(AppPaths::file(name)); }

    testsupport::TempHome home;
    testsupport::SoundHost host;
    FakeSynthesis synth;
    TtsService tts{synth.synthesizer()};
};

const QString kThreeSentences = "黑棋这一手非常厚实。白棋需要马上补强右边！否则角上会被吃掉。";

}  // namespace

TEST_F(TtsServiceTest, ATextIsReadSentenceBySentenceWithTheNextOneMadeWhileOnePlays)
{
    std::vector<size_t> synthesisedWhenPlayed;
    host.onCall = [&](const toolkit::MethodCall &call) {
        if (call.method == u"speak")
            synthesisedWhenPlayed.push_back(synth.calls.size());
    };
    std::vector<bool> speakingSeen;
    QObject::connect(&tts.speaking(), &toolkit::ChangeNotifier::changed,
                     [&] { speakingSeen.push_back(tts.speaking().value()); });

    runTask(tts.speak(kThreeSentences));
    EXPECT_EQ(spokenTexts(), (QStringList{"黑棋这一手非常厚实。", "白棋需要马上补强右边！", "否则角上会被吃掉。"}));
    EXPECT_EQ(synthesisedWhenPlayed, (std::vector<size_t>{2, 3, 3}));  // piece i + 1 asked before piece i plays
    for (const auto &call : synth.calls)
        EXPECT_EQ(call.voice, "zh_female_cancan_uranus_bigtts");
    EXPECT_EQ(speakingSeen, (std::vector<bool>{true, false}));

    // Each file lies in the private folder under the hash of voice and text; a replay asks nothing.
    const QString first = *host.callsOf("speak")[0].stringArg("path");
    EXPECT_TRUE(first.startsWith(home.root() + "/tmp/quorvel-"));
    EXPECT_TRUE(first.section('/', -1).startsWith("tts_"));
    runTask(tts.speak(kThreeSentences));
    EXPECT_EQ(synth.calls.size(), 3u);
    EXPECT_EQ(spokenTexts().size(), 6);

    // A blank text changes nothing.
    runTask(tts.speak("   \n "));
    EXPECT_EQ(spokenTexts().size(), 6);
}

TEST_F(TtsServiceTest, StopAndNewerSpeechEndEarlierRuns)
{
    // stop during a clip: speaking falls at once, the run wakes and plays nothing more.
    host.speakReply = 60.0;
    auto reading = tts.speak(kThreeSentences);
    ASSERT_TRUE(waitFor([&] { return host.callsOf("speak").size() == 1; }));
    EXPECT_TRUE(tts.speaking().value());
    runTask(tts.stop());
    EXPECT_FALSE(tts.speaking().value());
    runTask(std::move(reading));
    EXPECT_EQ(host.callsOf("speak").size(), 1u);
    EXPECT_EQ(host.callsOf("stopSpeak").size(), 1u);

    // A second speak while the first is synthesising: the first ends unheard and leaves speaking alone.
    host.speakReply = 0.01;
    host.calls.clear();
    synth.hold = true;
    auto first = tts.speak("第一段讲解说得够长了。");
    ASSERT_TRUE(waitFor([&] { return synth.held.size() == 1; }));
    auto second = tts.speak("第二段讲解也说得够长。");
    ASSERT_TRUE(waitFor([&] { return synth.held.size() == 2; }));
    synth.releaseNext();
    runTask(std::move(first));
    EXPECT_TRUE(tts.speaking().value());
    EXPECT_TRUE(host.callsOf("speak").empty());
    synth.releaseNext();
    runTask(std::move(second));
    EXPECT_EQ(spokenTexts(), QStringList{"第二段讲解也说得够长。"});
    EXPECT_FALSE(tts.speaking().value());
}

TEST_F(TtsServiceTest, AFailedSynthesisEndsTheReadingQuietly)
{
    synth.failing.insert("白棋需要马上补强右边！");
    runTask(tts.speak(kThreeSentences));  // does not raise
    EXPECT_EQ(spokenTexts(), QStringList{"黑棋这一手非常厚实。"});
    EXPECT_FALSE(tts.speaking().value());

    // A clip the host cannot play costs its fixed pause, then reading goes on.
    synth.failing.clear();
    host.speakReply = 0;
    host.calls.clear();
    runTask(tts.speak("这一句放不出来也没关系。"));
    EXPECT_EQ(host.callsOf("speak").size(), 1u);

    // A host that is gone is a failure of the playback: it reaches the caller.
    toolkit::initBinding(toolkit::HostContext{toolkit::kAbiVersion, nullptr, nullptr});
    EXPECT_THROW(runTask(tts.speak("宿主已经不在了的时候。")), std::exception);
    EXPECT_FALSE(tts.speaking().value());
}

TEST_F(TtsServiceTest, AStreamedReplyIsReadAsItsSentencesArrive)
{
    auto queue = tts.startQueue();
    EXPECT_TRUE(tts.speaking().value());
    queue->add("第一句已经说完整了。");
    ASSERT_TRUE(waitFor([&] { return host.callsOf("speak").size() == 1; }));
    queue->add("  ");
    queue->add("第二句稍后才到达这里。");
    queue->done();
    queue->add("结束之后的句子不会读。");
    runTask(queue->finished());
    EXPECT_EQ(spokenTexts(), (QStringList{"第一句已经说完整了。", "第二句稍后才到达这里。"}));
    EXPECT_FALSE(tts.speaking().value());

    // A queue whose input ends without a piece: speaking rises and falls, the host hears nothing.
    host.calls.clear();
    auto empty = tts.startQueue();
    EXPECT_TRUE(tts.speaking().value());
    empty->done();
    runTask(empty->finished());
    EXPECT_FALSE(tts.speaking().value());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(TtsServiceTest, ANewQueueDropsTheOldOnesClips)
{
    host.speakReply = 60.0;
    auto old = tts.startQueue();
    old->add("旧的回答第一句说完了。");
    old->add("旧的回答第二句也说完。");
    ASSERT_TRUE(waitFor([&] { return host.callsOf("speak").size() == 1; }));
    runTask(tts.stop());
    auto fresh = tts.startQueue();
    host.speakReply = 0.01;
    fresh->add("新的回答只有这一句。");
    fresh->done();
    runTask(fresh->finished());
    // The old queue ends at its next wake-up, without another clip.
    old->done();
    runTask(old->finished());
    EXPECT_EQ(spokenTexts(), (QStringList{"旧的回答第一句说完了。", "新的回答只有这一句。"}));
    EXPECT_FALSE(tts.speaking().value());
}

TEST_F(TtsServiceTest, TheSystemVoiceSpeaksTheWholeTextOnce)
{
    runTask(tts.setSource(VoiceSource::local));
    host.holdSayText = true;
    auto reading = tts.speak("  系统语音读这一整段。不分句。  ");
    ASSERT_TRUE(waitFor([&] { return host.sayPending(); }));
    EXPECT_TRUE(tts.speaking().value());
    const auto say = host.callsOf("sayText");
    ASSERT_EQ(say.size(), 1u);
    EXPECT_EQ(say[0].stringArg("text"), QString("系统语音读这一整段。不分句。"));
    EXPECT_EQ(say[0].numberArg("rate"), 0.5);
    host.endSay();
    runTask(std::move(reading));
    EXPECT_FALSE(tts.speaking().value());

    // A queue with the system voice says nothing until the reply is complete.
    host.holdSayText = false;
    host.calls.clear();
    auto queue = tts.startQueue();
    queue->add("第一句。");
    queue->add("第二句。");
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(host.calls.empty());
    queue->done();
    runTask(queue->finished());
    ASSERT_EQ(host.methods(), QStringList{"sayText"});
    EXPECT_EQ(host.calls[0].stringArg("text"), QString("第一句。第二句。"));
    EXPECT_TRUE(synth.calls.empty());

    // No system voice on the host at all: nothing to wait for, no error.
    host.goAway();
    runTask(tts.speak("没有系统语音也不报错。"));
    EXPECT_FALSE(tts.speaking().value());
}

TEST_F(TtsServiceTest, PreferencesAreReadWrittenAndReset)
{
    struct Case {
        const char *what;
        std::optional<QString> voice, autoSpeak, source;
        TtsPrefs expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, {}},
        {"all stored",
         "zh_male_m191_uranus_bigtts",
         "0",
         "local",
         {"zh_male_m191_uranus_bigtts", false, VoiceSource::local}},
        {"any other auto text is on", {}, "yes", {}, {{}, true, {}}},
        {"empty auto file still decides", {}, "", {}, {{}, true, {}}},
        {"an odd source is the cloud", "", {}, "LOCAL", {{}, {}, VoiceSource::ai}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ttsPrefsFrom(c.voice, c.autoSpeak, c.source), c.expected) << c.what;

    // Files as written by an earlier run, read at init.
    for (const auto &[name, content] :
         {std::pair{"tts_voice", " zh_female_vv_uranus_bigtts\n"}, {"tts_auto", "0\n"}, {"tts_source", "local"}}) {
        QFile file(dataFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    runTask(tts.init());
    EXPECT_EQ(tts.currentSpeaker(), "zh_female_vv_uranus_bigtts");
    EXPECT_FALSE(tts.autoSpeak());
    EXPECT_TRUE(tts.autoSpeakDecided());
    EXPECT_EQ(tts.effectiveSource(), VoiceSource::local);

    runTask(tts.setAutoSpeak(true));
    runTask(tts.setSource(VoiceSource::ai));
    runTask(tts.setSpeaker("zh_male_m191_uranus_bigtts"));
    EXPECT_EQ(bytesOf(dataFile("tts_auto")).trimmed(), "1");
    EXPECT_EQ(bytesOf(dataFile("tts_source")).trimmed(), "ai");
    EXPECT_EQ(bytesOf(dataFile("tts_voice")).trimmed(), "zh_male_m191_uranus_bigtts");

    host.calls.clear();
    runTask(tts.resetUserPrefs());
    EXPECT_TRUE(tts.autoSpeak());
    EXPECT_FALSE(tts.autoSpeakDecided());
    EXPECT_EQ(tts.currentSpeaker(), "zh_female_cancan_uranus_bigtts");
    for (const char *name : {"tts_auto", "tts_source", "tts_voice"})
        EXPECT_FALSE(QFile::exists(dataFile(name))) << name;
    EXPECT_EQ(host.methods(), QStringList{"stopSpeak"});
}

TEST_F(TtsServiceTest, APreviewStopsTheReadingAndPlaysTheSample)
{
    host.speakReply = 60.0;
    auto reading = tts.speak(kThreeSentences);
    ASSERT_TRUE(waitFor([&] { return host.callsOf("speak").size() == 1; }));
    tts.setListenerName([] { return QString("小明"); });
    host.speakReply = 0.01;
    runTask(tts.previewSpeaker("zh_male_m191_uranus_bigtts"));
    runTask(std::move(reading));
    EXPECT_EQ(host.methods(), (QStringList{"speak", "stopSpeak", "speak"}));
    EXPECT_EQ(spokenTexts().last(), "你好小明，我来给你讲讲这步棋");
    EXPECT_EQ(synth.calls.back().voice, "zh_male_m191_uranus_bigtts");
    EXPECT_FALSE(tts.speaking().value());

    synth.failing.insert("你好小明，我来给你讲讲这步棋");
    EXPECT_THROW(runTask(tts.previewSpeaker("zh_female_vv_uranus_bigtts")), TtsException);
}

TEST(ClipWait, TheWaitNeverEndsBeforeTheClipWhateverTheTimerDoes)
{
    // A fake clock in nanoseconds and a timer that wakes at 95 % of what it was asked (a coarse
    // timer's earliest) or at 100 % with nothing left over: the wait ends at the clip's end or
    // just after it, never before (16.2 s once started the next piece at 15,997 ms).
    for (const qint64 clipMs : {16200, 1000, 250, 1}) {
        for (const double firesAt : {0.95, 1.0}) {
            SCOPED_TRACE(testing::Message() << clipMs << " ms, wakes at " << firesAt);
            const qint64 endNs = clipMs * 1'000'000;
            qint64 nowNs = 0;
            qint64 askedMs = clipMs;
            int wakes = 0;
            for (;;) {
                nowNs += qint64(double(askedMs) * 1'000'000 * firesAt);
                ++wakes;
                const std::optional<qint64> more = clip_wait::waitOnMs(endNs - nowNs);
                if (!more)
                    break;
                EXPECT_GE(*more, 1);
                askedMs = *more;
                ASSERT_LT(wakes, 100);
            }
            EXPECT_GE(nowNs, endNs);
            EXPECT_LT(nowNs, endNs + 2'000'000);  // and not held long past it
        }
    }
}
