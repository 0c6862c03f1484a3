// Pictures of the sound and speech views as a player sees them: the game screen's "停止朗读" chip
// while a reply is read aloud, the sound settings dialog (music on, the local voice chosen), the
// auto-read question, and the microphone button in its states. Run under Xvfb with the xcb
// platform (tools/screenshot.sh --speech OUTDIR); a scratch HOME, a recording sound channel.

#include "app_globals.h"
#include "services/device_service.h"
#include "services/sound_service.h"
#include "services/tts_service.h"
#include "support/sound_host.h"
#include "toolkit/entry.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/game_page.h"
#include "ui/sound_settings_dialog.h"
#include "ui/voice_input.h"
#include "ui/voice_onboarding_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

extern "C" int quorvel_app_main(toolkit::HostContext *context);

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

void settle(int ms = 500)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <typename Task>
void run(Task task)
{
    bool done = false;
    auto wrapper = [](Task task, bool *done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    toolkit::startDetached(wrapper(std::move(task), &done), "tour");
    waitUntil([&] { return done; });
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: speech_tour OUTDIR\n");
        return 2;
    }
    QTemporaryDir home;
    for (const char *sub : {"/data", "/config", "/cache", "/tmp"})
        QDir().mkpath(home.path() + sub);
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    qputenv("TMPDIR", (home.path() + "/tmp").toLocal8Bit());
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QMainWindow window;
    auto *content = new QWidget;
    window.setCentralWidget(content);
    testsupport::SoundHost host;  // answers the sound channel; holds the system voice's utterance
    host.holdSayText = true;
    toolkit::HostContext context{toolkit::kAbiVersion, content, host.messenger()};
    if (quorvel_app_main(&context) != 0)
        return 1;
    window.resize(1360, 820);
    window.show();
    auto shot = [&](const char *name, QWidget *what = nullptr) {
        settle();
        const QString path = out.filePath(QString::fromLatin1(name) + ".png");
        (what ? what : static_cast<QWidget *>(&window))->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    auto *page = qobject_cast<GamePage *>(rootNavigatorKey.currentState()->home());
    GameController *c = page->controller();
    waitUntil([&] { return c->engineReady() && !c->engineStartingNotice; });

    // Reading aloud with the system voice: the chip shows until the utterance ends.
    TtsService *tts = page->tts();
    run(tts->setSource(VoiceSource::local));
    toolkit::startDetached(tts->speak(QStringLiteral("黑棋这一手很厚实。")), "tour");
    waitUntil([&] { return tts->speaking().value(); }, 3000);
    shot("1-reading-chip-1360x820");
    run(tts->stop());

    // The sound settings dialog, music on.
    waitUntil([&] { return page->sound()->stonesReady(); }, 5000);
    run(page->sound()->startBgm());
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("2-sound-settings-local-voice");
    run(tts->setSource(VoiceSource::ai));
    rootNavigatorKey.currentState()->pop();
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("3-sound-settings-ai-voice");
    rootNavigatorKey.currentState()->pop();
    window.resize(1100, 560);
    toolkit::startDetached(SoundSettingsDialog::show(page, page->sound(), tts), "tour");
    shot("4-sound-settings-low-window");
    rootNavigatorKey.currentState()->pop();
    window.resize(1360, 820);

    // The auto-read question on a fresh installation.
    run(tts->resetUserPrefs());
    run(DeviceService::instance().init());
    auto ask = [](QWidget *view, TtsService *service) -> QCoro::Task<> { co_await confirmBeforeAutoSpeak(view, service); };
    toolkit::startDetached(ask(page, tts), "tour");
    waitUntil([&] { return rootNavigatorKey.currentState()->routeCount() > 0; }, 5000);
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
