// Pictures of the sound and speech views as a player sees them: the game screen's "停止朗读" chip
// while a reply is read aloud, the sound settings dialog (music on, the local voice chosen), the
// auto-read question, and the microphone button in its states. Run under Xvfb with the xcb
// platform (tools/screenshot.sh --speech OUTDIR); a scratch HOME, a recording sound channel.

#include "app_globals.h"
#include "services/device/device_service.h"
#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/sound_host.h"
#include "support/temp_home.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/game/game_page.h"
#include "ui/speech/sound_settings_dialog.h"
#include "ui/speech/voice_input.h"
#include "ui/speech/voice_onboarding_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

    // The sound settings dialog, music on.
    waitFor([&] { return page->sound()->stonesReady(); }, 5s);
    run(page->sound()->startBgm());
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("2-sound-settings-local-voice");
    if (auto *tracks = rootNavigatorKey.currentState()->topRoute()->findChild<QComboBox *>("trackBox")) {
        tracks->showPopup();
        testsupport::pumpEvents(300ms);
        const QRect frame = tour.window().frameGeometry();  // the screen, so that the open list is in it
        tour.save("2b-track-list-open",
                  QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
        tracks->hidePopup();
    }
    run(tts->setSource(VoiceSource::ai));
    rootNavigatorKey.currentState()->pop();
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("3-sound-settings-ai-voice");
    rootNavigatorKey.currentState()->pop();
    tour.window().resize(1100, 560);
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("4-sound-settings-low-window");
    rootNavigatorKey.currentState()->pop();
    tour.window().resize(1360, 820);

    // The auto-read question on a fresh installation.
    run(tts->resetUserPrefs());
    run(DeviceService::instance().init());
    auto ask = [](QWidget *view, TtsService *service) -> QCoro::Task<> {
        co_await confirmBeforeAutoSpeak(view, service);
    };
    toolkit::startDetached(ask(page, tts), "tour");
    waitFor([&] { return rootNavigatorKey.currentState()->routeCount() > 0; }, 5s);
    shot("5-auto-read-question");
    rootNavigatorKey.currentState()->pop();

    // The microphone button beside a question box, in each of its looks.
    QWidget strip;
    strip.setStyleSheet(QStringLiteral("background: white;"));
    auto *rows = new QVBoxLayout(&strip);
    AsrStreamService asr;
    bool busy = false;
    VoiceInput input(&asr, VoiceInput::Hooks{});
    for (const char *label : {"可用", "忙（AI 正在回答）"}) {
        auto *row = new QHBoxLayout;
        auto *box = new QLineEdit;
        box->setPlaceholderText(QStringLiteral("打字或按住麦克风说话，问 AI 老师…"));
        row->addWidget(box, 1);
        const bool thisBusy = std::string_view(label) != "可用";
        row->addWidget(new MicButton(&input, [thisBusy, &busy] { return thisBusy || busy; }));
        row->addWidget(new QLabel(QString::fromUtf8(label)));
        rows->addLayout(row);
    }
    strip.resize(420, 110);
    strip.show();
    shot("6-microphone-button", &strip);
    return 0;
}
