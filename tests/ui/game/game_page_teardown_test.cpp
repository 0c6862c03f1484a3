// The game page as the program ends: its window closed while the coach streams and reads aloud.

#include "ui/game/page_fixture.h"

using namespace pagetest;

// The host's window closes as the program ends: the window goes, and with it the navigator and
// the page inside it, while the coach's answer streams in and is read aloud. The page stops speech
// as it goes; nothing is built on the way out, and the stream's later pieces find nobody to show
// them to.
TEST(GamePageTeardown, ClosingTheWindowWhileTheCoachsAnswerStreamsAndIsReadAloud)
{
    testsupport::TempHome home;
    SignedInBackend signedIn;
    testsupport::SoundHost host;
    host.speakReply = 30.0;  // a clip is still playing when the window closes
    testsupport::TestEngineHub hub;
    auto *window = new QWidget;
    auto *navigator = new toolkit::RootNavigator(&toolkit::rootNavigatorKey, window);
    auto *page = new GamePage(nullptr, hub.factory());
    navigator->setHome(page);
    window->resize(1360, 820);
    navigator->resize(1360, 820);
    window->show();
    ASSERT_TRUE(waitFor([&] { return page->controller()->engineReady(); }));
    runTask(page->tts()->setAutoSpeak(true));
    QJsonArray chunks;
    for (int i = 0; i < 60; ++i)
        chunks.append(QString("data: {\"delta\":\"第%1句讲解到这里。\"}\n\n").arg(i));
    signedIn.backend.script("POST", "/api/quorvel/c/ai/chat/stream",
                            {{"status", 200},
                             {"chunks", chunks},
                             {"chunkDelayMs", 50},
                             {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
    ChatPanel *chat = page->chatPanel();
    chat->inputBox()->setPlainText("我现在形势怎么样");
    QTest::keyClick(chat->inputBox(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !host.callsOf("speak").empty() && page->tts()->speaking().value(); },
                        std::chrono::seconds(20)));

    delete window;
    testsupport::pumpEvents(std::chrono::milliseconds(600));
    EXPECT_TRUE(testsupport::waitForDetachedWork());
}
