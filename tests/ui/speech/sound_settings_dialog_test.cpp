// The sound settings dialog and the auto-read question against the real services and a
// recording host channel.

#include "services/account/auth_service.h"
#include "services/device/device_service.h"
#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "support/button_names.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/theme.h"
#include "ui/speech/sound_settings_dialog.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::runTask;

using testsupport::waitFor;

namespace {

class SoundSettingsTest : public ::testing::Test {
protected:
    SoundSettingsTest()
    {
        QDir().mkpath(home.root() + "/tmp");
        home.set("TMPDIR", home.root() + "/tmp");
        navigator.resize(1000, 760);
        navigator.setHome(new QWidget);
        navigator.show();
        tts.setClipGapForTesting(5);
    }
    ~SoundSettingsTest() override
    {
        while (navigator.routeCount() > 0)
            navigator.pop();
    }

    SoundSettingsDialog *open()
    {
        toolkit::startDetached(SoundSettingsDialog::show(navigator.home(), &sound, &tts), "test");
        return qobject_cast<SoundSettingsDialog *>(navigator.topRoute());
    }
    template <typename T>
    T *find(QWidget *dialog, const char *name)
    {
        T *widget = dialog->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString toastText() const
    {
        for (QWidget *entry : navigator.overlay()->entries())
            if (entry->objectName() == "appToast" && entry->isVisible())
                return entry->property("message").toString();
        return {};
    }

    testsupport::TempHome home;
    testsupport::SoundHost host;
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    SoundService sound;
    TtsService tts{[](QString text, QString) -> QCoro::Task<QByteArray> { co_return text.toUtf8(); }};
};

}  // namespace

TEST_F(SoundSettingsTest, MusicAndStoneSoundsBeforeAndAfterTheSoundsAreReady)
{
    SoundSettingsDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), 380);
    auto *music = find<QAbstractButton>(dialog, "musicSwitch");
    auto *stones = find<QComboBox>(dialog, "stoneBox");
    EXPECT_EQ(stones->count(), 1);
    EXPECT_EQ(stones->itemText(0), "随机（每手略不同）");
    // Its quieter lines are the theme's muted grey, as in every other dialog.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text() == "曲目" || label->text().startsWith("关掉后")) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), theme::color(theme::Role::mutedText))
                << label->text().toStdString();
        }

    // Not ready yet: the switch does nothing and stays off; a track preview plays and turns it on.
    music->click();
    ASSERT_TRUE(waitFor([&] { return !music->isChecked(); }));
    EXPECT_TRUE(host.calls.empty());
    find<QAbstractButton>(dialog, "trackPreview")->click();
    ASSERT_TRUE(waitFor([&] { return music->isChecked(); }));
    EXPECT_EQ(host.methods(), QStringList{"startBgm"});
    EXPECT_TRUE(host.calls[0].stringArg("path")->endsWith("/quorvel_bgm_0.mp3"));

    // Choosing another track plays it; switching off stops the music.
    auto *tracks = find<QComboBox>(dialog, "trackBox");
    ASSERT_EQ(tracks->count(), 4);
    EXPECT_EQ(tracks->itemText(1), "宁境 · 古筝");
    tracks->activated(3);
    ASSERT_TRUE(waitFor([&] { return host.calls.size() == 2; }));
    EXPECT_TRUE(host.calls[1].stringArg("path")->endsWith("/quorvel_bgm_3.mp3"));
    music->click();
    ASSERT_TRUE(waitFor([&] { return host.methods().last() == "stopBgm"; }));
    EXPECT_FALSE(music->isChecked());

    // Once ready: five stone sounds to choose from; a choice is kept and played.
    runTask(sound.init());
    dialog->refresh();
    ASSERT_EQ(stones->count(), 6);
    EXPECT_EQ(stones->itemText(5), "落子音 5");
    host.calls.clear();
    stones->activated(3);
    ASSERT_TRUE(waitFor([&] { return host.calls.size() == 1; }));
    EXPECT_EQ(sound.stoneIndex(), 2);
    EXPECT_EQ(host.calls[0].stringArg("path"), sound.stoneFiles()[2]);
    find<QAbstractButton>(dialog, "stonePreview")->click();
    ASSERT_TRUE(waitFor([&] { return host.calls.size() == 2; }));
    EXPECT_EQ(host.calls[1].stringArg("path"), sound.stoneFiles()[2]);

    find<QToolButton>(dialog, "closeButton")->click();
    EXPECT_EQ(navigator.routeCount(), 0);
}

TEST_F(SoundSettingsTest, VoiceChoicesFollowTheSource)
{
    SoundSettingsDialog *dialog = open();
    EXPECT_EQ(testsupport::unnamedButtons(dialog), QStringList());
    auto *voices = find<QComboBox>(dialog, "voiceBox");
    auto *preview = find<QAbstractButton>(dialog, "voicePreview");
    ASSERT_EQ(voices->count(), 3);
    EXPECT_EQ(voices->currentText(), "灿灿 · 活泼女声");
    EXPECT_TRUE(voices->isEnabled());
    EXPECT_EQ(preview->toolTip(), "试听");

    // Choosing a voice stores it and plays its sample.
    voices->activated(1);
    ASSERT_TRUE(waitFor([&] { return host.callsOf("speak").size() == 1; }));
    EXPECT_EQ(tts.currentSpeaker(), "zh_female_vv_uranus_bigtts");
    ASSERT_TRUE(waitFor([&] { return preview->isVisible(); }));

    // The local voice while a reading runs: the reading stops, the voice row is disabled.
    host.speakReply = 60.0;
    auto reading = tts.speak("正在朗读的这一段讲解。");
    ASSERT_TRUE(waitFor([&] { return tts.speaking().value(); }));
    find<QAbstractButton>(dialog, "localTile")->click();
    ASSERT_TRUE(waitFor([&] { return !voices->isEnabled(); }));
    EXPECT_FALSE(tts.speaking().value());
    runTask(std::move(reading));
    EXPECT_EQ(tts.effectiveSource(), VoiceSource::local);
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(preview->toolTip(), "选中「AI 音色」后可试听");
    EXPECT_TRUE(find<QAbstractButton>(dialog, "localTile")->isChecked());
    EXPECT_FALSE(find<QAbstractButton>(dialog, "aiTile")->isChecked());

    // The auto-read switch settles the question and is written down.
    auto *autoSwitch = find<QAbstractButton>(dialog, "autoSpeakSwitch");
    EXPECT_TRUE(autoSwitch->isChecked());
    autoSwitch->click();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.home() + "/.quorvel/tts_auto"); }));
    EXPECT_FALSE(tts.autoSpeak());
    EXPECT_TRUE(tts.autoSpeakDecided());
}

TEST_F(SoundSettingsTest, TheAutoReadQuestionIsAskedOnceOnAFreshInstallation)
{
    runTask(DeviceService::instance().init());  // creates the device id and the fresh-install mark
    ASSERT_TRUE(runTask(DeviceService::instance().isFreshInstall()));
    QWidget *view = navigator.home();

    std::optional<bool> first, second;
    // A coroutine keeps its arguments, never a temporary lambda's captures.
    auto ask = [](QWidget *view, TtsService *tts, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await confirmBeforeAutoSpeak(view, tts);
    };
    auto a = ask(view, &tts, &first);
    auto b = ask(view, &tts, &second);
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 1; }));
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(navigator.routeCount(), 1);  // two explanations at once, one question

    QWidget *dialog = navigator.topRoute();
    EXPECT_EQ(dialog->objectName(), "askAutoSpeakDialog");
    // A click beside it does nothing; Escape answers as "不用了" does.
    QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(navigator.topRoute(), dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return first.has_value() && second.has_value(); }));
    EXPECT_FALSE(*first);
    EXPECT_FALSE(*second);
    EXPECT_TRUE(tts.autoSpeakDecided());
    EXPECT_FALSE(runTask(DeviceService::instance().isFreshInstall()));

    // Settled: no more questions, the choice holds.
    EXPECT_FALSE(runTask(confirmBeforeAutoSpeak(view, &tts)));
    EXPECT_EQ(navigator.routeCount(), 0);
}

// The AI voice needs a sign-in: a signed-out player who turns reading aloud on is told so, rather
// than meeting silence at every explanation.
TEST_F(SoundSettingsTest, TurningReadingOnWhileSignedOutSaysTheAiVoiceNeedsASignIn)
{
    runTask(AuthService::instance().logout());
    runTask(DeviceService::instance().init());
    ASSERT_TRUE(runTask(DeviceService::instance().isFreshInstall()));
    ASSERT_EQ(tts.effectiveSource(), VoiceSource::ai);

    std::optional<bool> answer;
    auto ask = [](QWidget *view, TtsService *tts, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await confirmBeforeAutoSpeak(view, tts);
    };
    auto asking = ask(navigator.home(), &tts, &answer);
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 1; }));
    find<QPushButton>(navigator.topRoute(), "acceptButton")->click();
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    ASSERT_TRUE(waitFor([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), "登录后即可使用 AI 朗读，或在「音效设置」里改用「本地语音」");
}

TEST_F(SoundSettingsTest, NotAFreshInstallationRecordsTheDefaultSilently)
{
    QWidget *view = navigator.home();
    EXPECT_TRUE(runTask(confirmBeforeAutoSpeak(view, &tts)));
    EXPECT_EQ(navigator.routeCount(), 0);
    QFile file(home.home() + "/.quorvel/tts_auto");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), "1");
}
