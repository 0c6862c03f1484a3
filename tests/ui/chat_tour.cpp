// Pictures of the coach chat as a player sees it: the application's frame in a real window (run
// under Xvfb with the xcb platform) with the bundled stand-in engine and the stand-in backend's
// language model: a typed question with its streamed answer, then both tool cards.
// Usage: chat_tour OUTDIR. Runs in a scratch HOME so that nothing of the user's is read or written.

#include "app_globals.h"
#include "support/standin_backend_client.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/entry.h"
#include "toolkit/root_navigator.h"
#include "ui/chat_messages.h"
#include "ui/chat_panel.h"
#include "ui/chat_session.h"
#include "ui/game_layout_area.h"
#include "ui/game_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

extern "C" int quorvel_app_main(toolkit::HostContext *context);

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 30000)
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

template <typename T>
std::shared_ptr<const T> lastCard(const ChatSession &session)
{
    for (qsizetype i = session.messages.size() - 1; i >= 0; --i)
        if (auto card = std::dynamic_pointer_cast<const T>(session.messages[i]))
            return card;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: chat_tour OUTDIR\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    testsupport::StandinBackend backend;
    backend.pointApplicationHere();

    QMainWindow window;
    auto *content = new QWidget;
    window.setCentralWidget(content);
    toolkit::BinaryMessenger messenger;  // nobody answers: no sounds, no file dialogs
    toolkit::HostContext context{toolkit::kAbiVersion, content, &messenger};
    if (quorvel_app_main(&context) != 0)
        return 1;
    window.resize(1360, 820);
    window.show();
    auto *page = qobject_cast<GamePage *>(rootNavigatorKey.currentState()->home());
    GameController *c = page->controller();
    ChatPanel *chat = page->chatPanel();
    ChatSession *session = page->chatSession();
    auto shot = [&](const char *name) {
        settle();
        window.grab().save(out.filePath(QString::fromLatin1(name) + ".png"));
        std::printf("%s\n", qPrintable(out.filePath(QString::fromLatin1(name) + ".png")));
    };
    auto resize = [&](int w, int h) {
        window.resize(w, h);
        waitUntil([&] { return window.width() == w && window.height() == h; }, 3000);
    };
    auto toEnd = [&] {
        settle(300);
        QScrollBar *bar = chat->conversationView()->verticalScrollBar();
        bar->setValue(bar->maximum());
    };

    waitUntil([&] { return c->engineReady() && !c->engineStartingNotice; });
    shot("chat-1-empty-1360x820");
    QCoro::waitFor(c->humanPlay({15, 3}));
    waitUntil([&] { return c->game->moves().size() >= 2 && !c->aiThinking; });

    // A typed question; the answer streams in from the stand-in.
    QSignalSpy ended(chat, &ChatPanel::sendEnded);
    chat->inputBox()->setFocus();
    chat->inputBox()->setPlainText(QStringLiteral("我现在形势怎么样？"));  // typed through an input method
    QTest::keyClick(chat->inputBox(), Qt::Key_Return);
    waitUntil([&] { return session->messages.size() >= 2 && !session->sending; });
    shot("chat-2-streaming-1360x820");
    waitUntil([&] { return ended.count() >= 1; });
    toEnd();
    shot("chat-3-answer-1360x820");

    // Both tools: the suggestion card with its overview, then the evaluation card with its reading.
    chat->suggestChip()->click();
    waitUntil([&] {
        auto card = lastCard<SuggestMessage>(*session);
        return card && card->intro && !session->toolBusy && card->intro->endsWith(QStringLiteral("。"));
    });
    page->layoutArea()->expandAiPanel();
    toEnd();
    shot("chat-4-suggest-card-1360x820");
    chat->evalChip()->click();
    waitUntil([&] {
        auto card = lastCard<EvalMessage>(*session);
        return card && card->reading && !session->toolBusy && card->reading->endsWith(QStringLiteral("。"));
    });
    settle(1500);
    toEnd();
    shot("chat-5-eval-card-1360x820");
    resize(1100, 720);
    toEnd();
    shot("chat-6-rail-1100x720");
    resize(900, 1000);
    page->layoutArea()->expandAiPanel();
    toEnd();
    shot("chat-7-portrait-drawer-900x1000");
    return 0;
}
