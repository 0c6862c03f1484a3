#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/llm/llm_service.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// gtest prints std::string as text, which keeps a failed comparison of Chinese strings readable.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Each line gets its line break and travels as a chunk of its own, so an empty string becomes the
// blank line that closes an event. A delay above 0 spreads the chunks over time.
QJsonObject stream(QStringList lines, int chunkDelayMs = 0)
{
    QJsonArray chunks;
    for (const QString &line : lines)
        chunks.append(line + "\n");
    return {{"status", 200},
            {"headers", QJsonObject{{"Content-Type", "text/event-stream"}}},
            {"chunks", chunks},
            {"chunkDelayMs", chunkDelayMs}};
}

const QString kPath = "/api/quorvel/c/ai/chat/stream";

// The constructor body runs once home and backend exist, so the application is redirected before a
// test makes its first call.
class LlmServiceTest : public ::testing::Test {
protected:
    LlmServiceTest() { backend.pointApplicationHere(); }

    // Asks one fixed question with fixed facts and no brief. pieces may be null, in which case the
    // pieces are dropped; otherwise the list has to outlive the call, which it does because
    // runTask returns only when the call has ended.
    QString ask(QStringList *pieces = nullptr)
    {
        return runTask(llm.chatStream("已下 12 手，当前轮到白棋。", std::nullopt, {{ChatTurnRole::user, "现在怎么走"}},
                                      [pieces](const QString &piece) {
                                          if (pieces)
                                              pieces->append(piece);
                                      }));
    }

    testsupport::TempHome home;
    testsupport::StandinBackend backend;
    LlmService llm;
};

}  // namespace

TEST_F(LlmServiceTest, StreamsPiecesInOrderAndStopsAtDone)
{
    // The comment, event, id and blank lines yield nothing, and neither do [DONE] and the numeric
    // delta; the stream goes on after them. The boolean done ends it, so the delta beside it and
    // the one after it are lost.
    backend.script("POST", kPath,
                   stream({": comment", "event: message", "id: 7", "", R"(data: {"delta":"  黑棋"})", "data: [DONE]",
                           R"(data: {"delta":42})", R"(data: {"delta":"领先，"})", R"(data:{"delta":"稳住。 "})",
                           R"(data: {"done":true,"delta":"丢掉"})", R"(data: {"delta":"结束之后"})"},
                          5));
    QStringList pieces;
    // The pieces reach the callback untouched, while the joined answer is trimmed at both ends:
    // two leading spaces and one trailing space disappear.
    EXPECT_EQ(s(ask(&pieces)), "黑棋领先，稳住。");
    EXPECT_EQ(pieces, (QStringList{"  黑棋", "领先，", "稳住。 "}));

    const auto log = backend.log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].path, kPath);
    EXPECT_EQ(log[0].header("accept"), "text/event-stream");
    EXPECT_TRUE(log[0].header("content-type").startsWith("application/json"));
    EXPECT_FALSE(log[0].hasHeader("x-auth-token"));  // nobody signed in
    const QJsonObject body = log[0].json();
    EXPECT_EQ(body.value("maxTokens").toInt(), 400);
    const QJsonArray messages = body.value("messages").toArray();
    // System prompt, facts block and the single user turn make three.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[1].toObject().value("content").toString(), "【当前局面客观数据】\n已下 12 手，当前轮到白棋。");
    EXPECT_EQ(messages[2].toObject().value("role").toString(), "user");
}

TEST_F(LlmServiceTest, AStreamThatEndsWithoutDoneStillAnswers)
{
    // The end of the body is enough to finish the answer; done is not required.
    backend.script("POST", kPath, stream({R"(data: {"delta":"好"})", R"(data: {"delta":"棋"})"}));
    EXPECT_EQ(s(ask()), "好棋");
    // An answer that trims to nothing is returned as an empty string and does not count as a
    // failure.
    backend.script("POST", kPath, stream({R"(data: {"delta":"  "})", R"(data: {"done":true})"}));
    EXPECT_EQ(s(ask()), "");  // white space only
}

TEST_F(LlmServiceTest, FailuresReachTheCallerInTheClientsWords)
{
    // A stream error after a piece: the piece stays with the caller, the call fails.
    backend.script("POST", kPath, stream({R"(data: {"delta":"先说"})", R"(data: {"error":"模型繁忙，请稍后再试"})"}));
    QStringList pieces;
    try {
        // ADD_FAILURE records a failure without throwing, so a call that wrongly succeeds is
        // reported and the test goes on to the next case.
        ask(&pieces);
        ADD_FAILURE() << "no failure";
    } catch (const LlmException &e) {
        EXPECT_EQ(s(e.message()), "模型繁忙，请稍后再试");
    }
    EXPECT_EQ(pieces, QStringList{"先说"});

    backend.script("POST", kPath, {{"status", 401}, {"json", QJsonObject{{"message", "unauthorized"}}}});
    // A 401 has an exception type of its own, so a caller can tell a needed login from other
    // failures.
    EXPECT_THROW(ask(), AuthRequiredException);

    // One character above the limit of 200, so the last one gives way to the ellipsis. Each of
    // these characters takes three bytes in UTF-8, which shows that the cut counts characters and
    // not bytes.
    const QString longBody = QString(201, QChar(u'错'));
    backend.script("POST", kPath, {{"status", 500}, {"body", longBody}});
    try {
        ask();
        ADD_FAILURE() << "no failure";
    } catch (const LlmException &e) {
        EXPECT_EQ(e.message(), "AI 服务返回 500：" + longBody.left(200) + "…");
    }
}

TEST_F(LlmServiceTest, TimeOutsAndRefusedConnections)
{
    // Short limits keep both waits brief. The object must live through both halves of the test,
    // since the caps are bound to its scope.
    backend::ScopedLimitCaps caps({std::chrono::milliseconds(2000),
                                   std::chrono::milliseconds(300),
                                   std::chrono::milliseconds(300),
                                   {}});
    backend.script("POST", kPath, {{"silent", true}});
    try {
        ask();
        ADD_FAILURE() << "no failure";
    } catch (const LlmException &e) {
        EXPECT_EQ(s(e.message()), "AI 响应超时，请重试");
    }
    // Here the response head does arrive and the silence comes after it, so the caller is told of
    // an interruption instead of a missing response.
    QJsonObject stalled = stream({R"(data: {"delta":"说到一半"})"});
    stalled.insert("silentAfterHead", true);
    backend.script("POST", kPath, stalled);
    try {
        ask();
        ADD_FAILURE() << "no failure";
    } catch (const LlmException &e) {
        EXPECT_EQ(s(e.message()), "AI 响应中断，请重试");
    }
}

TEST(LlmServiceNetwork, ARefusedConnectionIsANetworkError)
{
    // The order matters: the temporary home must exist before AppPaths is asked for the file, the
    // file must be closed so that its content is on disk, and the configuration must be reset
    // before load() can pick up the new address.
    testsupport::TempHome home;
    const quint16 port = testsupport::closedPort();
    QFile config(runTask(AppPaths::file("config.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QJsonDocument(QJsonObject{{"backend_url", QString("http://127.0.0.1:%1").arg(port)}}).toJson());
    config.close();
    AppConfig::resetForTesting();
    runTask(AppConfig::load());
    LlmService llm;
    try {
        runTask(llm.explainEval(std::nullopt, {}, 1.5, 55));
        ADD_FAILURE() << "no failure";
    } catch (const LlmException &e) {
        // Only the prefix is fixed, as the rest of the message describes the network failure
        // itself.
        EXPECT_TRUE(e.message().startsWith("网络错误：")) << s(e.message());
    }
}

TEST_F(LlmServiceTest, SignedInRequestsCarryTheTokenAndTheStandInAnswersFromTheFacts)
{
    backend.addAccount("coach@quorvel.test", "pw123456", {{"nickname", "小岚"}});
    runTask(AuthService::instance().login("coach@quorvel.test", "pw123456"));
    // Clearing after the login leaves the chat request as the only entry, at index 0.
    backend.clearLog();

    QStringList pieces;
    const QString answer = ask(&pieces);
    EXPECT_GT(pieces.size(), 1);
    // The phrase comes from the facts that ask() sends, so finding it in the answer shows that
    // they arrived.
    EXPECT_TRUE(answer.contains("已下 12 手")) << s(answer);
    const auto log = backend.log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].header("x-auth-token").isEmpty());
    // The nickname of the signed-in account must end up in the system prompt, the first message.
    EXPECT_TRUE(log[0]
                    .json()
                    .value("messages")
                    .toArray()[0]
                    .toObject()
                    .value("content")
                    .toString()
                    .contains("就叫「小岚」"));

    // 61.6 is rounded to 62 before it enters the prompt. This one-shot call asks for 300 tokens at
    // most, against 400 for the chat.
    const QString eval = runTask(llm.explainEval(QString("左上角黑棋实地约 12 目"), {}, 3.5, 61.6));
    EXPECT_TRUE(eval.contains("62%")) << s(eval);
    EXPECT_EQ(backend.log().last().json().value("maxTokens").toInt(), 300);
    // AuthService is one shared object. Without the logout, a later test in the same process could
    // send a token where none is expected.
    runTask(AuthService::instance().logout());
}
