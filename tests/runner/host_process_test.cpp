// The real host executable, run offscreen from a laid-out install with a stand-in App library.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "wav.h"

namespace {

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class HostProcessTest : public ::testing::Test {
protected:
    // bin/quorvel, lib/libToolkit.so and lib/libToolkitWidgets.so, plus lib/libApp.so when a library is given and the
    // media module unless told otherwise.
    void layOut(const QString &appLibrary, bool mediaModule = true)
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("bin") && QDir(dir.path()).mkpath("lib")
                    && QDir(dir.path()).mkpath("home"));
        ASSERT_TRUE(QFile::copy(QUORVEL_HOST, dir.filePath("bin/quorvel")));
        ASSERT_TRUE(QFile::copy(QUORVEL_TOOLKIT, dir.filePath("lib/libToolkit.so")));
        ASSERT_TRUE(QFile::copy(QUORVEL_TOOLKIT_WIDGETS, dir.filePath("lib/libToolkitWidgets.so")));
        if (!appLibrary.isEmpty()) {
            ASSERT_TRUE(QFile::copy(appLibrary, dir.filePath("lib/libApp.so")));
        }
        if (mediaModule) {
            ASSERT_TRUE(QFile::copy(QUORVEL_HOST_MEDIA, dir.filePath("lib/libHostMedia.so")));
        }
    }

    static QMap<QString, QString> replies(const HostRun &result)
    {
        QMap<QString, QString> replies;
        for (const QString &line : result.out.split('\n', Qt::SkipEmptyParts))
            replies.insert(line.section('=', 0, 0), line.section('=', 1));
        return replies;
    }

    HostRun run()
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("QT_MEDIA_BACKEND");  // the host chooses its media back end itself
        env.insert("HOME", dir.filePath("home"));
        env.insert("E2E_DIR", dir.path());
        env.insert("E2E_WAV", dir.filePath("clip.wav"));
        host.setProcessEnvironment(env);
        host.start(dir.filePath("bin/quorvel"), {});
        HostRun result;
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            ADD_FAILURE() << "the host did not end";
        }
        result.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        result.out = QString::fromUtf8(host.readAllStandardOutput());
        result.err = QString::fromUtf8(host.readAllStandardError());
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(HostProcessTest, ServesBothChannelsToTheLoadedLibraryAndQuitsWithItsWindow)
{
    layOut(E2E_APP_LIBRARY);
    ASSERT_TRUE(testsupport::writeWav(dir.filePath("clip.wav"), 750));
    const HostRun result = run();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

    const QMap<QString, QString> replies = HostProcessTest::replies(result);
    const QMap<QString, QString> expected{
        {"title", "栖岚围棋 · Quorvel"},
        {"minimum", "900x680"},
        {"playStone", "null"},
        {"playstone", "notimpl"},
        {"speak", "0.75"},
        {"speakMissing", "0.00"},
        {"sayText", "null"},
        {"stopSpeak", "null"},
        {"openDialog", "null"},
        {"saveDialog", dir.filePath("棋谱.sgf")},
        {"fileOther", "notimpl"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(replies.value(it.key(), "(no reply)"), it.value()) << it.key().toStdString();
    EXPECT_FALSE(replies.contains("error")) << replies.value("error").toStdString();
}

TEST_F(HostProcessTest, WithoutTheMediaModuleNothingIsHeardAndEveryCallIsStillAnswered)
{
    layOut(E2E_APP_LIBRARY, false);
    ASSERT_TRUE(testsupport::writeWav(dir.filePath("clip.wav"), 750));
    const HostRun result = run();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QMap<QString, QString> replies = HostProcessTest::replies(result);
    // A clip that cannot be heard lasts nothing; the spoken text ends at once.
    const QMap<QString, QString> expected{
        {"playStone", "null"},
        {"speak", "0.00"},
        {"sayText", "null"},
        {"stopSpeak", "null"},
        {"saveDialog", dir.filePath("棋谱.sgf")},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(replies.value(it.key(), "(no reply)"), it.value()) << it.key().toStdString();
    EXPECT_TRUE(result.err.contains("libHostMedia.so")) << result.err.toStdString();
}

TEST_F(HostProcessTest, FailsClearlyWithoutAUsableLibrary)
{
    struct Case {
        QString library;
        QString message;
    };
    // A library cut short by a broken copy: loading it as it is would die of a bus error.
    QTemporaryDir scratch;
    const QString cut = scratch.filePath("libApp.so");
    {
        QFile whole(E2E_APP_LIBRARY);
        QFile part(cut);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
        part.write(whole.read(4096 + 512));  // the headers, not the segments they describe
    }
    const Case cases[] = {
        {QString(), "找不到应用库"},
        {E2E_NO_ENTRY_LIBRARY, "缺少入口函数 quorvel_app_main"},
        {cut, "已损坏：文件不完整"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dir.remove();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        layOut(c.library);
        const HostRun result = run();
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(dir.filePath("lib/libApp.so"))) << result.err.toStdString();
    }
}

TEST(HostBinary, DoesNotLinkTheAppLibrary)
{
    QProcess readelf;
    readelf.start("readelf", {"-d", QUORVEL_HOST});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    EXPECT_TRUE(dynamic.contains("libToolkit.so"));
    EXPECT_FALSE(dynamic.contains("libApp")) << dynamic.toStdString();
}

// The real program up to its first painted frame (it quits there): the libraries that only sounds,
// speech, voice input, web pages and the network need are not loaded by then.
TEST(HostStart, TheFirstFrameLoadsNoLibraryItDoesNotNeed)
{
    QTemporaryDir home;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QUORVEL_STARTUP_PROBE", "0");
    env.insert("LD_DEBUG", "files");  // the dynamic loader names every library it loads on stderr
    host.setProcessEnvironment(env);
    // One pipe for both: what was loaded by the first frame is what comes before the probe's line
    // (work that follows the frame may still run before the program quits).
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QUORVEL_HOST, {});
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString output = QString::fromUtf8(host.readAllStandardOutput());
    const qsizetype frame = output.indexOf("first_frame_ms=");
    ASSERT_GE(frame, 0) << output.toStdString();
    const QString loaded = output.left(frame);
    ASSERT_TRUE(loaded.contains("libApp.so"));
    for (const char *library : {"libQt6Multimedia", "libQt6TextToSpeech", "libQt6WebSockets", "libQt6WebEngine",
                                "libpulse", "libssl", "libHostMedia", "libVoiceInput", "libWebView"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

}  // namespace
