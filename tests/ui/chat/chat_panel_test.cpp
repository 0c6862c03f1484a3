// The chat panel driven offscreen as a user drives it, against the stand-in backend and a
// controller over the in-process test engine.
#include "controller/game_controller.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "support/fault_http_server.h"
#include "support/game_controller_test_seam.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "support/test_engine.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/kit/speak_controls.h"
#include "ui/kit/style_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kPath = "/api/quorvel/c/ai/chat/stream";

QJsonObject slowStream(const QStringList &pieces, int delayMs, int headDelayMs = 0)
{
    QJsonArray chunks;
    for (const QString &piece : pieces)
        chunks.append(QString("data: {\"delta\":\"%1\"}\n\n").arg(piece));
    chunks.append(QString("data: {\"done\":true}\n\n"));
    return {{"status", 200},
            {"chunks", chunks},
            {"chunkDelayMs", delayMs},
            {"delayMs", headDelayMs},
            {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}};
}

using testsupport::waitFor;
using namespace std::chrono_literals;

class ChatPanelTest : public ::testing::Test {
protected:
    ChatPanelTest()
    {
        backend.pointApplicationHere();
        controller = std::make_unique<GameController>(hub.factory());
        hub.controller = controller.get();
        testsupport::runTask(controller->setMode(GameMode::freePlay));
        panel = std::make_unique<ChatPanel>(
            controller.get(), &llm, &session, [this](const QString &reply) { replies << reply; },
            [this](ToolResultFocus focus) { focuses.push_back(focus); });
        panel->resize(360, 640);
        panel->show();
    }
    ~ChatPanelTest() override
    {
        hub.controller = nullptr;
        panel.reset();
        controller.reset();
        EXPECT_TRUE(testsupport::waitForDetachedWork());
    }

    void ask(const QString &question)
    {
        panel->inputBox()->setFocus();
        panel->inputBox()->setPlainText(question);
        QTest::keyClick(panel->inputBox(), Qt::Key_Return);
    }
    QStringList texts(ChatRole role) const
    {
        QStringList out;
        for (const ChatMessagePtr &m : session.messages)
            if (const auto *t = dynamic_cast<const TextMessage *>(m.get()); t && t->role == role)
                out << t->text;
        return out;
    }
    template <typename T>
    std::shared_ptr<const T> card() const
    {
        for (const ChatMessagePtr &m : session.messages)
            if (auto c = std::dynamic_pointer_cast<const T>(m))
                return c;
        return nullptr;
    }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : panel->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }
    bool shows(const QString &text) const
    {
        for (QLabel *label : panel->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return true;
        return false;
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    testsupport::TestEngineHub hub;
    std::unique_ptr<GameController> controller;
    LlmService llm;
    ChatSession session;
    std::unique_ptr<ChatPanel> panel;
    QStringList replies;
    std::vector<ToolResultFocus> focuses;
};

}  // namespace

TEST_F(ChatPanelTest, AQuestionStreamsIntoTheConversation)
{
    ASSERT_TRUE(testsupport::runTask(controller->humanPlay({3, 3})));
    ask("   \n ");  // nothing to send
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_TRUE(shows("或直接打字问我～"));

    panel->inputBox()->setPlainText("第一行");
    QTest::keyClick(panel->inputBox(), Qt::Key_Return, Qt::ShiftModifier);  // a line break, not a send
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_TRUE(panel->inputBox()->toPlainText().contains('\n'));

    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    ask("我现在形势怎么样");
    EXPECT_EQ(texts(ChatRole::user), QStringList{"我现在形势怎么样"});
    EXPECT_TRUE(panel->inputBox()->toPlainText().isEmpty());
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    ASSERT_EQ(texts(ChatRole::assistant).size(), 1);
    const QString answer = texts(ChatRole::assistant).first();
    EXPECT_TRUE(answer.contains("已下 1 手")) << answer.toStdString();  // the stand-in read the board context
    EXPECT_EQ(replies, QStringList{answer});
    EXPECT_FALSE(session.sending);
    EXPECT_TRUE(panel->inputBox()->isEnabled());
    EXPECT_TRUE(shows(answer));

    // The next question carries the conversation so far as history.
    ask("开局该注意什么");
    ASSERT_TRUE(waitFor([&] { return ended.count() == 2; }));
    const QJsonArray messages = backend.log().last().json().value("messages").toArray();
    QStringList roles;
    for (const QJsonValue &m : messages)
        roles << m.toObject().value("role").toString();
    // The system prompt, the board context and the brief of engine facts, then the conversation.
    EXPECT_EQ(roles, (QStringList{"system", "system", "system", "user", "assistant", "user"}));
}

TEST_F(ChatPanelTest, TheInputShowsTheMicrophoneAndTakesNoQuestionMeanwhile)
{
    QPlainTextEdit *box = panel->inputBox();
    struct Step {
        bool recording, recognizing;
        const char *placeholder;
    };
    const Step steps[] = {
        {true, false, "正在录音，松开识别…"},
        {false, true, "识别中…"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.placeholder);
        panel->setVoiceState(step.recording, step.recognizing);
        box->setPlainText("部分识别");  // the partial text the recognition writes into the box
        EXPECT_EQ(box->placeholderText(), step.placeholder);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(panel->findChild<QAbstractButton *>(QStringLiteral("ChatSend"))->isVisible()
                     && panel->findChild<QAbstractButton *>(QStringLiteral("ChatSend"))->isEnabled());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(session.messages.isEmpty());
    }
    // Recognised: the box takes questions again.
    panel->setVoiceState(false, false);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(panel->findChild<QAbstractButton *>(QStringLiteral("ChatSend"))->isEnabled());
    EXPECT_NE(box->placeholderText(), "识别中…");
}

// In the application's look, the question box grows with its text up to six lines, each in view
// with no scroll bar; a seventh line makes it scroll.
TEST_F(ChatPanelTest, TheQuestionBoxShowsUpToSixLinesWithoutScrolling)
{
    theme::installLook();
    QPlainTextEdit *box = panel->inputBox();
    QCoreApplication::processEvents();
    const int emptyHigh = box->height();  // measured in the look the box was given after it was built
    QStringList lines;
    int sixHigh = 0;
    for (int count = 1; count <= 7; ++count) {
        SCOPED_TRACE(count);
        lines << QStringLiteral("第%1行：这手棋为什么不好？").arg(count);
        box->setPlainText(lines.join(u'\n'));
        box->moveCursor(QTextCursor::End);  // where the caret is after typing
        QCoreApplication::processEvents();
        QScrollBar *bar = box->verticalScrollBar();
        if (count <= 2) {
            EXPECT_EQ(box->height(), emptyHigh);  // two lines' room from the start
        }
        if (count <= 6) {
            EXPECT_EQ(bar->maximum(), 0) << "the box scrolls";
            EXPECT_EQ(box->cursorForPosition(QPoint(4, 4)).blockNumber(), 0) << "the first line is out of view";
            sixHigh = box->height();
        } else {
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_EQ(box->height(), sixHigh);
        }
    }
}

TEST_F(ChatPanelTest, ASecondQuestionKeepsItsOwnFlagsWhileTheFirstAnswerEnds)
{
    backend.script("POST", kPath, slowStream({"第一段，", "第二段，", "第三段。"}, 150));
    backend.script("POST", kPath, slowStream({"第二个问题的回答。"}, 10, 1500));
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    ask("第一个问题");
    ASSERT_TRUE(waitFor([&] { return !texts(ChatRole::assistant).isEmpty(); }));
    EXPECT_FALSE(session.sending);  // the input is free once the first piece is in
    ask("第二个问题");
    EXPECT_TRUE(session.sending);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(texts(ChatRole::assistant).first(), "第一段，第二段，第三段。");
    EXPECT_TRUE(session.sending) << "the first answer's end cleared the second question's flag";
    ASSERT_TRUE(waitFor([&] { return ended.count() == 2; }));
    EXPECT_FALSE(session.sending);
    EXPECT_EQ(texts(ChatRole::assistant).last(), "第二个问题的回答。");
}

TEST_F(ChatPanelTest, ANewGameDropsTheReplyUnderWay)
{
    backend.script("POST", kPath, slowStream({"说到", "一半", "就换了新局。"}, 200));
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    ask("这盘怎么样");
    ASSERT_TRUE(waitFor([&] { return !texts(ChatRole::assistant).isEmpty(); }));
    session.resetForNewGame();
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_TRUE(replies.isEmpty());
    EXPECT_FALSE(session.sending || session.aiSpeaking);
}

TEST_F(ChatPanelTest, ATokenStreamGrowsItsOneBubbleAtMostOnceAFrame)
{
    // 2,000 one-character pieces in one burst, as fast as the network brings them.
    QString whole;
    QString burst;
    for (int i = 0; i < 2000; ++i) {
        const QChar piece = QString("黑棋稳健地守住了右下角。")[i % 12];
        whole += piece;
        burst += QString("data: {\"delta\":\"%1\"}\n\n").arg(piece);
    }
    burst += "data: {\"done\":true}\n\n";
    backend.script("POST", kPath,
                   {{"status", 200},
                    {"chunks", QJsonArray{burst}},
                    {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    QSignalSpy changes(&session, &toolkit::ChangeNotifier::changed);
    ask("我现在形势怎么样");
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(texts(ChatRole::assistant), QStringList{whole.trimmed()});
    EXPECT_LT(changes.count(), 50) << "the conversation changed once a piece";
    EXPECT_TRUE(shows(whole.trimmed()));

    // A trickle: the bubble built for the first piece is the one that grows to the whole answer.
    QStringList pieces;
    for (int i = 0; i < 40; ++i)
        pieces << QString("第%1句。").arg(i);
    backend.script("POST", kPath, slowStream(pieces, 15));
    ask("再说说");
    ASSERT_TRUE(waitFor([&] { return texts(ChatRole::assistant).size() == 2; }));
    const QPointer<QWidget> bubble = panel->rowWidgets().last();
    ASSERT_TRUE(waitFor([&] { return ended.count() == 2; }));
    EXPECT_EQ(texts(ChatRole::assistant).last(), pieces.join(""));
    ASSERT_TRUE(bubble);
    EXPECT_EQ(panel->rowWidgets().last(), bubble.data());
    EXPECT_TRUE(shows(pieces.join("")));
}

TEST_F(ChatPanelTest, AnAnswerThatGoesOnPastItsCapEnds)
{
    // Servers gone wrong, with no end in sight: an answer far longer than any the model writes
    // (the answer's cap ends it), and lines that carry no answer, sent without end as fast as the
    // connection takes them (the cap on the body ends it, and the connection is closed).
    QJsonArray chunks;
    for (int i = 0; i < 30; ++i)
        chunks.append(QString("data: {\"delta\":\"%1\"}\n\n").arg(QString(1000, QChar(u'长'))));
    backend.script("POST", kPath,
                   {{"status", 200},
                    {"chunks", chunks},
                    {"chunkDelayMs", 10},
                    {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}}});
    QByteArray keepAlive;
    while (keepAlive.size() < 256 * 1024)
        keepAlive += ": keep-alive\n\ndata: {\"delta\":\"\"}\n\n";
    const testsupport::FaultHttpServer
        endless("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n",
                "data: {\"delta\":\"黑棋稳健，\"}\n\n", testsupport::FaultHttpServer::Then::endless, 256 * 1024 * 1024,
                keepAlive);
    struct Case {
        const char *what;
        QString server;
        QString kept;  // what came within the cap stays
        QString error;
    };
    const Case cases[] = {
        {"an answer too long", backend.baseUrl(), QString(20000, QChar(u'长')), "（出错了）AI 回答过长，已停止接收"},
        {"a body too large", endless.url({}), "黑棋稳健，", "（出错了）服务器的回应过大"},
    };
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::pointApplicationAt(c.server);
        const qsizetype before = texts(ChatRole::assistant).size();
        ask("讲讲");
        ASSERT_TRUE(waitFor([&] { return ended.count() == before / 2 + 1; }));
        const QStringList answers = texts(ChatRole::assistant);
        ASSERT_EQ(answers.size(), before + 2);
        EXPECT_EQ(answers[before], c.kept);
        EXPECT_EQ(answers.last(), c.error);
        EXPECT_FALSE(session.sending);
    }
    EXPECT_TRUE(waitFor([&] { return endless.clientHungUp(); }, 5s));
    EXPECT_LT(endless.sentAtHangUp(), 64 * 1024 * 1024);
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(ChatPanelTest, FailuresShowInTheConversation)
{
    // Read aloud is on: an answer's bubble offers it, a failure's does not.
    TtsService tts{[](QString text, QString) -> QCoro::Task<QByteArray> { co_return text.toUtf8(); }};
    panel->setTtsService(&tts);
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    ask("讲讲");
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return panel->findChildren<SpeakControls *>().size() == 1; }));
    backend.script("POST", kPath, {{"status", 500}, {"body", QString(250, QChar(u'坏'))}});
    ask("再看看");
    ASSERT_TRUE(waitFor([&] { return ended.count() == 2; }));
    EXPECT_EQ(texts(ChatRole::assistant).last(), "（出错了）AI 服务返回 500：" + QString(200, QChar(u'坏')) + "…");
    EXPECT_FALSE(session.sending);
    testsupport::pumpEvents(50ms);
    EXPECT_EQ(panel->findChildren<SpeakControls *>().size(), 1);
    panel->setTtsService(nullptr);
}

// An engine failure reads in the conversation as on the banner: without the exception's type name.
TEST_F(ChatPanelTest, AnEngineFailureShowsWithoutTheProgrammersPrefix)
{
    hub.failStarts = 1;
    panel->evalChip()->click();
    ASSERT_TRUE(waitFor([&] { return !session.toolBusy; }));
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_TRUE(controller->errorMessage()->startsWith("GoEngineException: "));
    EXPECT_EQ(texts(ChatRole::assistant).last(), "找不到 AI 引擎");
}

TEST_F(ChatPanelTest, ALoginRequiredOpensTheLoginDialogAndAsksAgainAfterSigningIn)
{
    toolkit::RootNavigator navigator{&toolkit::rootNavigatorKey};
    QSignalSpy ended(panel.get(), &ChatPanel::sendEnded);
    backend.script("POST", kPath, {{"status", 401}, {"json", QJsonObject{{"message", "unauthorized"}}}});
    ask("帮我看看");
    ASSERT_TRUE(waitFor([&] { return navigator.topRoute() && navigator.topRoute()->objectName() == "loginDialog"; }));
    // The question leaves the conversation quietly; nothing is sending while the dialog is up.
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_FALSE(session.sending);

    // Closed without signing in: the question is back in the box, not asked again.
    navigator.popRoute(navigator.topRoute(), false);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(panel->inputBox()->toPlainText(), "帮我看看");
    EXPECT_TRUE(session.messages.isEmpty());

    // Signed in: the question is asked again at once.
    backend.script("POST", kPath, {{"status", 401}, {"json", QJsonObject{{"message", "unauthorized"}}}});
    QTest::keyClick(panel->inputBox(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return navigator.routeCount() == 1; }));
    backend.script("POST", kPath, slowStream({"好的，", "这手不错。"}, 0));
    navigator.popRoute(navigator.topRoute(), true);
    ASSERT_TRUE(waitFor([&] { return texts(ChatRole::assistant) == QStringList{"好的，这手不错。"}; }));
    EXPECT_EQ(texts(ChatRole::user), QStringList{"帮我看看"});
}

namespace {

std::shared_ptr<SuggestMessage> suggestCardHere(const GameController &controller, int id)
{
    auto card = std::make_shared<SuggestMessage>();
    card->id = id;
    card->madeAt = positionMark(*controller.game());
    card->blackToMove = controller.game()->toPlay() == Stone::black;
    SuggestItem first;
    first.point = {3, 15};
    first.rank = 0;
    first.coord = "D4";
    first.moverWinratePct = 55.4;
    first.pv = {{3, 15}, {15, 3}, {15, 15}};
    SuggestItem second = first;
    second.point = {15, 3};
    second.rank = 1;
    second.coord = "Q16";
    second.pv = {};
    card->items = {first, second};
    card->visits = 60;
    return card;
}

}  // namespace

TEST_F(ChatPanelTest, CardsTurnStaleWhenTheGameMovesOnAndCurrentWhenItComesBack)
{
    auto card = suggestCardHere(*controller, 0);
    session.mutate([&] { session.messages.append(card->copyWith(QString("先看第一个，占角。"))); });
    ASSERT_TRUE(button("下这手"));
    EXPECT_TRUE(button("下这手")->isEnabled());
    EXPECT_TRUE(button("标到棋盘"));
    EXPECT_TRUE(shows("先看第一个，占角。"));
    EXPECT_TRUE(shows("只推演了 60 次"));  // a shallow search is flagged
    EXPECT_FALSE(shows("· 棋局已变"));

    // Playing a candidate from the card: the card is stale at once.
    button("下这手")->click();
    ASSERT_TRUE(waitFor([&] { return controller->game()->moves().size() == 1; }));
    EXPECT_EQ(controller->game()->moves()[0].point, (Point{3, 15}));
    ASSERT_TRUE(waitFor([&] { return shows("· 棋局已变"); }));
    for (const char *label : {"变化", "讲解", "试下", "下这手"})
        EXPECT_FALSE(button(label)->isEnabled()) << label;

    // A stale card keeps its markers on the board on demand.
    ASSERT_TRUE(button("回看位置"));
    button("回看位置")->click();
    EXPECT_EQ(controller->pinnedKey(), 0);
    ASSERT_TRUE(waitFor([&] { return button("取消回看") != nullptr; }));
    button("取消回看")->click();
    EXPECT_FALSE(controller->pinnedKey().has_value());

    // Back to the same position: current again. Another move of the same count: still stale.
    testsupport::runTask(controller->undo());
    ASSERT_TRUE(waitFor([&] { return button("下这手") && button("下这手")->isEnabled(); }));
    ASSERT_TRUE(testsupport::runTask(controller->humanPlay({10, 10})));
    ASSERT_TRUE(waitFor([&] { return shows("· 棋局已变"); }));
}

TEST_F(ChatPanelTest, TheEvaluationCardTogglesTheMapOnlyWhileItIsTheLatest)
{
    auto eval = std::make_shared<EvalMessage>();
    eval->id = 0;
    eval->madeAt = positionMark(*controller->game());
    eval->blackWinrate = 0.62;
    eval->scoreLead = -3.46;
    eval->visits = 500;
    session.lastEvalMoveAt = eval->madeAt;
    session.mutate([&] { session.messages.append(eval); });
    EXPECT_TRUE(shows("白棋 领先约 3.5 目"));
    EXPECT_TRUE(shows("解读生成中…"));
    EXPECT_FALSE(shows("只推演了"));
    auto *map = panel->findChild<QPushButton *>("TerritoryButton");
    ASSERT_TRUE(map);
    const bool before = controller->showTerritory();
    EXPECT_EQ(map->text(), before ? "隐藏形势图" : "显示形势图");
    map->click();
    EXPECT_NE(controller->showTerritory(), before);
    ASSERT_TRUE(waitFor([&] {
        auto *m = panel->findChild<QPushButton *>("TerritoryButton");
        return m && m->text() == (before ? "显示形势图" : "隐藏形势图");
    }));

    session.mutate([&] { session.messages[0] = eval->copyWith(std::nullopt, true); });
    EXPECT_FALSE(shows("解读生成中…"));  // a failed reading leaves no placeholder
    ASSERT_TRUE(testsupport::runTask(controller->humanPlay({4, 4})));
    ASSERT_TRUE(waitFor([&] {
        auto *m = panel->findChild<QPushButton *>("TerritoryButton");
        return m && m->text() == "形势图已过期" && !m->isEnabled();
    }));
}

TEST_F(ChatPanelTest, ToolChipsPutCardsIntoTheConversationAndTheirRowsDriveTheBoard)
{
    // Suggestions: a card with the engine's candidates, then the overview streamed into it.
    ASSERT_TRUE(panel->suggestChip()->isEnabled());
    panel->suggestChip()->click();
    ASSERT_TRUE(waitFor([&] { return card<SuggestMessage>() && card<SuggestMessage>()->intro && !session.toolBusy; }));
    const auto suggest = card<SuggestMessage>();
    ASSERT_EQ(suggest->items.size(), 1);
    EXPECT_EQ(focuses, std::vector<ToolResultFocus>{ToolResultFocus::board});
    EXPECT_TRUE(session.lastSuggestSnapshot
                && session.lastSuggestSnapshot->startsWith("最近一次 AI 支招（轮到黑棋）：①"));
    EXPECT_FALSE(panel->suggestChip()->isEnabled());
    EXPECT_EQ(panel->suggestChip()->toolTip(), "这一手的推荐已在上面");
    const SuggestItem item = suggest->items[0];

    // The row's variation goes onto the board under its own title.
    ASSERT_TRUE(button("变化") && button("变化")->isEnabled());
    button("变化")->click();
    EXPECT_EQ(GameControllerTestSeam::variationTitle(*controller), "AI 支招候选 ① " + item.coord + " 的后续变化");
    EXPECT_EQ(controller->variationMoves(), item.pv);
    controller->stopVariation();

    // An explanation of the candidate is an ordinary reply in the conversation.
    button("讲解")->click();
    EXPECT_TRUE(session.sending);
    ASSERT_TRUE(waitFor([&] { return !session.sending; }));
    ASSERT_FALSE(texts(ChatRole::assistant).isEmpty());
    const QJsonArray explainMessages = backend.log().last().json().value("messages").toArray();
    EXPECT_TRUE(explainMessages.last().toObject().value("content").toString().contains("坐标是 " + item.coord));

    // The evaluation: a card with Black's share, its reading streamed in, the conversation shown.
    panel->evalChip()->click();
    ASSERT_TRUE(waitFor([&] { return card<EvalMessage>() && card<EvalMessage>()->reading && !session.toolBusy; }));
    EXPECT_EQ(focuses.back(), ToolResultFocus::text);
    EXPECT_TRUE(session.lastEvalSnapshot && session.lastEvalSnapshot->startsWith("最近一次形势判断：黑棋胜率约"));
    EXPECT_FALSE(shows("只推演了"));  // 600 visits: no shallow-search note

    // The next question carries both summaries, the suggestion's first.
    ask("刚才推荐的那手好在哪");
    ASSERT_TRUE(waitFor([&] { return !session.sending && backend.log().size() == 4; }));
    const QJsonArray messages = backend.log().last().json().value("messages").toArray();
    QString tools;
    for (const QJsonValue &m : messages)
        if (m.toObject().value("content").toString().startsWith("【最近的 AI 工具结果"))
            tools = m.toObject().value("content").toString();
    EXPECT_LT(tools.indexOf("最近一次 AI 支招"), tools.indexOf("最近一次形势判断")) << tools.toStdString();
    EXPECT_GE(tools.indexOf("最近一次 AI 支招"), 0);

    // Trial play from the card, then playing the candidate itself once the trial is left.
    button("试下")->click();
    ASSERT_TRUE(waitFor([&] { return controller->trialActive(); }));
    testsupport::runTask(controller->exitTrial());
    ASSERT_TRUE(waitFor([&] {
        return !controller->trialActive() && button("下这手") && button("下这手")->isEnabled();
    }));
    button("下这手")->click();
    ASSERT_TRUE(waitFor([&] { return controller->game()->moves().size() == 1; }));
    EXPECT_EQ(controller->game()->moves()[0].point, item.point);
}

TEST_F(ChatPanelTest, ChipsFollowTheTurnTheEngineAndTheGame)
{
    struct Chips {
        bool suggestOn;
        QString suggestWhy;
        bool evalOn;
        QString evalWhy;
    };
    auto chips = [&] {
        return Chips{panel->suggestChip()->isEnabled(), panel->suggestChip()->toolTip(), panel->evalChip()->isEnabled(),
                     panel->evalChip()->toolTip()};
    };

    // Against the AI, on its turn: no suggestions for the side the AI plays; the evaluation waits
    // only for the engine's thinking.
    testsupport::runTask(controller->setMode(GameMode::vsAI));
    hub.holdGenMove = true;
    bool played = false;
    auto move = [&]() -> QCoro::Task<> {
        co_await controller->humanPlay(Point{3, 3});
        played = true;
    };
    toolkit::startDetached(move(), "test");
    ASSERT_TRUE(waitFor([&] { return hub.current() && hub.current()->holding(); }));
    Chips now = chips();
    EXPECT_FALSE(now.suggestOn);
    EXPECT_EQ(now.suggestWhy, "轮到 AI 走");
    EXPECT_FALSE(now.evalOn);
    EXPECT_EQ(now.evalWhy, "AI 思考中");

    hub.holdGenMove = false;
    hub.current()->releaseHeld();
    ASSERT_TRUE(waitFor([&] { return played && !controller->aiThinking(); }));
    now = chips();
    EXPECT_TRUE(now.suggestOn);
    EXPECT_TRUE(now.evalOn);

    // A finished game: suggestions are over, the evaluation is still there.
    controller->resign();
    ASSERT_TRUE(waitFor([&] { return controller->isOver(); }));
    now = chips();
    EXPECT_FALSE(now.suggestOn);
    EXPECT_EQ(now.suggestWhy, "对局已结束");
    EXPECT_TRUE(now.evalOn);

    // Study mode has no chips at all.
    testsupport::runTask(controller->newGame());
    testsupport::runTask(controller->enterStudy());
    ASSERT_TRUE(controller->studyMode());
    ASSERT_TRUE(waitFor([&] { return !panel->suggestChip()->isVisible() && !panel->evalChip()->isVisible(); }));
}
