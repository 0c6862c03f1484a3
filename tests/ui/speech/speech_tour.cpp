// Pictures of the sound and speech views as a player sees them: the game screen's "停止朗读" chip
// while a reply is read aloud, the sound settings dialog (music on, the local voice chosen), the
// auto-read question, and the microphone button beside the coach's question box in its states.
// Run under Xvfb with the xcb platform (tools/screenshot.sh --speech OUTDIR); a scratch HOME, a
// recording sound channel.

#include "services/device/device_service.h"
#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_session.h"
#include "ui/game/game_page.h"
#include "ui/speech/sound_settings_dialog.h"
#include "ui/speech/voice_input.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using testsupport::waitFor;

namespace {

template <typename Task>
void run(Task task)
{
    bool done = false;
    auto wrapper = [](Task task, bool *done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    toolkit::startDetached(wrapper(std::move(task), &done), "tour");
    waitFor([&] { return done; });
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: speech_tour OUTDIR\n");
        return 2;
    }
    testsupport::TempHome home;
    QDir().mkpath(home.root() + "/tmp");
    home.set("TMPDIR", home.root() + "/tmp");
    QApplication app(argc, argv);
    testsupport::AppTour tour(argv[1]);
    testsupport::SoundHost host;  // answers the sound channel; holds the system voice's utterance
    host.holdSayText = true;
    GamePage *page = tour.start(host.messenger());
    if (!page)
        return 1;
    auto shot = [&](const char *name, QWidget *what = nullptr) { tour.shot(name, what); };
    GameController *c = page->controller();
    waitFor([&] { return c->engineReady() && !c->engineStartingNotice(); });

    // Reading aloud with the system voice: the chip shows until the utterance ends.
    TtsService *tts = page->tts();
    run(tts->setSource(VoiceSource::local));
    toolkit::startDetached(tts->speak(QStringLiteral("黑棋这一手很厚实。")), "tour");
    waitFor([&] { return tts->speaking().value(); }, 3s);
    shot("1-reading-chip-1360x820");
    run(tts->stop());
    // The backend's voice while nobody is signed in: its synthesis cannot succeed.
    run(tts->setSource(VoiceSource::ai));
    toolkit::startDetached(tts->speak(QStringLiteral("黑棋这一手很厚实。")), "tour");
    shot("1b-cloud-voice-signed-out-1360x820");
    run(tts->stop());
    run(tts->setSource(VoiceSource::local));

    // The sound settings dialog, music on.
    waitFor([&] { return page->sound()->stonesReady(); }, 5s);
    run(page->sound()->startBgm());
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("2-sound-settings-local-voice");
    if (auto *tracks = toolkit::rootNavigatorKey.currentState()->topRoute()->findChild<QComboBox *>("trackBox")) {
        tracks->showPopup();
        testsupport::pumpEvents(300ms);
        const QRect frame = tour.window().frameGeometry();  // the screen, so that the open list is in it
        tour.save("2b-track-list-open",
                  QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
        tracks->hidePopup();
    }
    run(tts->setSource(VoiceSource::ai));
    toolkit::rootNavigatorKey.currentState()->pop();
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("3-sound-settings-ai-voice");
    toolkit::rootNavigatorKey.currentState()->pop();
    tour.window().resize(1100, 560);
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("4-sound-settings-low-window");
    toolkit::rootNavigatorKey.currentState()->pop();
    tour.window().resize(1360, 820);

    // The auto-read question on a fresh installation.
    run(tts->resetUserPrefs());
    run(DeviceService::instance().init());
    auto ask = [](QWidget *view, TtsService *service) -> QCoro::Task<> {
        co_await confirmBeforeAutoSpeak(view, service);
    };
    toolkit::startDetached(ask(page, tts), "tour");
    waitFor([&] { return toolkit::rootNavigatorKey.currentState()->routeCount() > 0; }, 5s);
    shot("5-auto-read-question");
    toolkit::rootNavigatorKey.currentState()->pop();

    // The microphone button where the player meets it: beside the coach's question box, ready,
    // and greyed while the AI answers.
    auto *question = page->findChild<QWidget *>(QStringLiteral("ChatInput"));
    QWidget *inputRow = question ? question->parentWidget() : nullptr;
    if (!inputRow)
        return 1;
    waitFor([&] { return inputRow->findChild<MicButton *>() != nullptr; }, 5s);
    shot("6-microphone-button", inputRow);
    ChatSession *chat = page->chatSession();
    chat->mutate([&] { chat->sending = true; });
    shot("6b-microphone-button-busy", inputRow);
    chat->mutate([&] { chat->sending = false; });
    return 0;
}
