// Pictures of the coach chat as a player sees it: the application's frame in a real window (run
// under Xvfb with the xcb platform) with the bundled stand-in engine and the stand-in backend's
// language model: a typed question with its streamed answer, then both tool cards.
// Usage: chat_tour OUTDIR. Runs in a scratch HOME so that nothing of the user's is read or written.

#include "support/app_tour.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "ui/chat/chat_messages.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/game/game_layout_area.h"
#include "ui/game/game_page.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using testsupport::pumpEvents;

namespace {

// The whole application answers here, engine and streamed replies included: wait generously.
template <typename Condition>
bool waitUntil(Condition condition)
{
    return testsupport::waitFor(condition, 30s);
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
    testsupport::TempHome home;
    QApplication app(argc, argv);
    testsupport::StandinBackend backend;
    backend.pointApplicationHere();

    testsupport::AppTour tour(argv[1]);
    toolkit::BinaryMessenger messenger;  // nobody answers: no sounds, no file dialogs
    GamePage *page = tour.start(&messenger);
    if (!page)
        return 1;
    GameController *c = page->controller();
    ChatPanel *chat = page->chatPanel();
    ChatSession *session = page->chatSession();
    auto shot = [&](const char *name) { tour.shot(name); };
    auto resize = [&](int w, int h) { tour.resize(w, h); };
    auto toEnd = [&] {
        pumpEvents(300ms);
        QScrollBar *bar = chat->conversationView()->verticalScrollBar();
        bar->setValue(bar->maximum());
    };

    waitUntil([&] { return c->engineReady() && !c->engineStartingNotice(); });
    shot("chat-1-empty-1360x820");
    QCoro::waitFor(c->humanPlay({15, 3}));
    waitUntil([&] { return c->game()->moves().size() >= 2 && !c->aiThinking(); });

    // A typed question; the answer streams in from the stand-in.
    QSignalSpy ended(chat, &ChatPanel::sendEnded);
    chat->inputBox()->setFocus();
    chat->inputBox()->setPlainText(QStringLiteral("我现在形势怎么样？"));  // typed through an input method
    QTest::keyClick(chat->inputBox(), Qt::Key_Return);
    // The first question asks once whether answers are read aloud: answered "不用了" as a player
    // without speakers would, so the answer itself is in the pictures.
    const auto asking = [] {
        QWidget *top =
            toolkit::rootNavigatorKey.currentState() ? toolkit::rootNavigatorKey.currentState()->topRoute() : nullptr;
        return top && top->objectName() == QStringLiteral("askAutoSpeakDialog") ? top : nullptr;
    };
    waitUntil([&] { return asking() || session->messages.size() >= 2; });
    if (QWidget *dialog = asking())
        if (auto *decline = dialog->findChild<QPushButton *>(QStringLiteral("declineButton")))
            decline->click();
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
    pumpEvents(1500ms);
    toEnd();
    shot("chat-5-eval-card-1360x820");
    resize(1100, 720);
    toEnd();
    shot("chat-6-rail-1100x720");
    resize(900, 1000);
    page->layoutArea()->expandAiPanel();
    toEnd();
    shot("chat-7-portrait-drawer-900x1000");

    // The question box grows with its text: two lines, six lines, and more (then it scrolls).
    resize(1360, 820);
    QWidget *inputRow = chat->inputBox()->parentWidget();
    const QStringList lines{QStringLiteral("第一行：这手棋为什么不好？"),
                            QStringLiteral("第二行：换成哪里更好？"),
                            QStringLiteral("第三行"),
                            QStringLiteral("第四行"),
                            QStringLiteral("第五行"),
                            QStringLiteral("第六行"),
                            QStringLiteral("第七行")};
    for (const int count : {2, 6, 7}) {
        chat->inputBox()->setPlainText(lines.mid(0, count).join(u'\n'));
        tour.shot(QByteArray("chat-8-input-" + QByteArray::number(count) + "-lines").constData(), inputRow);
    }
    return 0;
}
