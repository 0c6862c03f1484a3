// The host's real audio path with the game's own sounds and speech made the way the stand-in
// backend makes it: each clip opens and reports its length; stone sounds are answered at once.

#include "app_delegate.h"
#include "qt_audio_backend.h"
#include "qt_speech_backend.h"
#include "sound_channel.h"

#include "started.h"
#include "support/run_task.h"
#include "toolkit/host_channels.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The value is always true; the initialiser is there for its side effect. It runs during static
// initialisation, so the environment is set before a test creates its first media object.
const bool kMediaBackendChosen = (runner::AppDelegate::prepareEnvironment(), true);
const QString kSounds = QStringLiteral(QUORVEL_SOUND_ASSETS);

QCborMap pathArgument(const QString &path)
{
    QCborMap map;
    map.insert(QStringLiteral("path"), path);
    return map;
}

// The caller and the channel under test share one messenger, so calls pass through the same
// encoding and dispatch as the library's calls.
class SoundAssetsTest : public ::testing::Test {
protected:
    SoundAssetsTest()
    {
        channel = new runner::SoundChannel(&messenger, std::make_unique<runner::QtAudioBackend>(),
                                           std::make_unique<runner::QtSpeechBackend>());
    }
    // The destructor body runs before the members are destroyed, so the channel goes while the
    // messenger it was given still exists.
    ~SoundAssetsTest() override { delete channel; }

    // The reply, waited for as the library waits for it.
    toolkit::MethodReply call(const QString &method, const QCborValue &arguments)
    {
        return testsupport::runTask(caller.invokeMethod(method, arguments), std::chrono::seconds(20));
    }

    toolkit::BinaryMessenger messenger;
    toolkit::MethodChannel caller{toolkit::sound_channel::kName, &messenger};
    runner::SoundChannel *channel;
};

}  // namespace

TEST_F(SoundAssetsTest, StoneSoundsAreShortClicksAndAreAnsweredAtOnce)
{
    for (int i = 1; i <= 5; ++i) {
        const QString path = kSounds + QString("/stone%1.wav").arg(i);
        SCOPED_TRACE(path.toStdString());
        // Started without waiting for the reply: one settle() must be enough for it to arrive. The
        // reply to playStone carries no length, so the same file is then passed to speak, which
        // answers its duration in seconds.
        auto played = testsupport::startCall(caller, "playStone", pathArgument(path));
        testsupport::settle();
        ASSERT_TRUE(played.done());  // never waits for the sound
        const auto spoken = call("speak", pathArgument(path));
        ASSERT_TRUE(spoken.value.isDouble());
        EXPECT_GT(spoken.value.toDouble(), 0.05);
        EXPECT_LT(spoken.value.toDouble(), 0.3);
    }
}

TEST_F(SoundAssetsTest, BackgroundTracksAreLongEnoughToLoop)
{
    for (const char *name : {"qiufengci", "chinese-ambient", "gongting-wubu", "spring"}) {
        const QString path = kSounds + "/bgm/" + name + ".mp3";
        SCOPED_TRACE(path.toStdString());
        EXPECT_GT(call("speak", pathArgument(path)).value.toDouble(), 10.0);
    }
    call("stopSpeak", QCborValue());
}

TEST_F(SoundAssetsTest, SynthesisedMandarinSpeechReportsItsLength)
{
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    const QString lame = QStandardPaths::findExecutable("lame");
    if (espeak.isEmpty() || lame.isEmpty())
        GTEST_SKIP() << "espeak-ng or lame is not installed";
    QTemporaryDir dir;
    const QString wav = dir.filePath("s.wav");
    const QString mp3 = dir.filePath("s.mp3");
    // Each tool runs to its end before the next step reads its output. The "--" ends the options,
    // so the sentence is taken as text whatever it begins with.
    ASSERT_EQ(QProcess::execute(espeak, {"-v", "cmn", "-w", wav, "--", "黑棋这一手非常厚实。"}), 0);
    ASSERT_EQ(QProcess::execute(lame, {"--quiet", "-m", "m", "-b", "32", wav, mp3}), 0);
    const double seconds = call("speak", pathArgument(mp3)).value.toDouble();
    // The bounds are loose because the pace depends on the installed voice; they rule out a failed
    // open, which answers 0, and an absurd length.
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
    call("stopSpeak", QCborValue());
}
