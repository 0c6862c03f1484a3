// The request layer on the wire, against the stand-in backend: statuses before errors, streamed
// lines, limits, broken answers, cookies and the token header.
#include "services/account/auth_service.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"
#include "support/logged_messages.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using backend::TransportError;
using testsupport::runTask;
using testsupport::StandinBackend;
using testsupport::TempHome;
using namespace std::chrono_literals;

namespace {

const QString kPath = "/api/quorvel/test/stream";

// Runs one exchange to its end, so a failure while opening and a failure while reading both come
// out of the same task. The loop stops only when nextLine gives no value; an empty line is a value
// and is kept.
QCoro::Task<QList<QByteArray>> readLines(backend::Request request)
{
    std::unique_ptr<backend::ResponseStream> stream = co_await backend::ResponseStream::open(std::move(request));
    QList<QByteArray> lines;
    while (std::optional<QByteArray> line = co_await stream->nextLine())
        lines.append(*line);
    co_return lines;
}

// Hands the TransportError back as a value, so a test can check its kind, phase and message
// together. A task that succeeds ends in the runtime_error below, which fails the test, and
// exceptions of other types pass through.
template <typename Task>
TransportError transportFailure(Task task)
{
    try {
        runTask(std::move(task));
    } catch (const TransportError &error) {
        return error;
    }
    throw std::runtime_error("no TransportError");
}

class BackendStreamTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test and calls this before the body, so every test
    // starts with its own backend already set as the application's.
    void SetUp() override { backend.pointApplicationHere(); }
    // Declared before the backend, so it is constructed first and destroyed last.
    TempHome home;
    StandinBackend backend;
};

}  // namespace

TEST_F(BackendStreamTest, ReadsTheBodyOfEveryStatus)
{
    // An error status is still an answer: send returns it with its body instead of throwing.
    for (int status : {200, 400, 401, 404, 500, 503}) {
        backend.script("GET", kPath, {{"status", status}, {"body", "正文 " + QString::number(status)}});
        const backend::Response response = runTask(backend::send(backend::Request::get(kPath)));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.text(), "正文 " + QString::number(status));
    }
    backend.script("GET", kPath, {{"status", 200}, {"body", "x"}, {"headers", QJsonObject{{"X-Extra", "v"}}}});
    // Sent as X-Extra and asked for as x-extra: the lookup does not depend on case.
    EXPECT_EQ(runTask(backend::send(backend::Request::get(kPath))).header("x-extra"), "v");
}

TEST_F(BackendStreamTest, TheFirstRequestWaitsForTheConfiguredBackend)
{
    // As at start: config.json names this backend and nothing has read it yet.
    AppConfig::resetForTesting();
    backend.script("GET", kPath, {{"status", 200}, {"body", "configured"}});
    EXPECT_EQ(runTask(backend::send(backend::Request::get(kPath))).text(), "configured");
}

TEST_F(BackendStreamTest, HandsOutStreamedLinesAsTheyArrive)
{
    // The second line is split over two chunks, "data: 半" and "行\r\n", and must come out joined
    // and without its line ending. The lone line feed gives an empty line, and the last line is
    // handed out though no line feed follows it.
    backend.script("POST", kPath,
                   {{"chunks", QJsonArray{"data: {\"a\":1}\n", "data: 半", "行\r\n\n", "data: [DONE]"}},
                    {"chunkDelayMs", 20}});
    const QList<QByteArray> lines =
        runTask(readLines(backend::Request::postJson(kPath, QJsonDocument(QJsonObject{{"q", 1}}))));
    EXPECT_EQ(lines, QList<QByteArray>({"data: {\"a\":1}", "data: 半行", "", "data: [DONE]"}));
}

TEST_F(BackendStreamTest, LimitsEndWaitsWithTheirPhase)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        backend::Limits limits;
        TransportError::Kind kind;
        TransportError::Phase phase;
    };
    // In each Limits value the second place is the head limit, the third the idle limit and the
    // fourth the whole limit; nullopt sets none. Each case makes one limit short and leaves the
    // others long or unset, so the phase reported can only be that one's. In the trickle the gaps
    // of 150 ms stay far below the idle limit of 5 s, but five lines take longer than the whole
    // limit of 300 ms.
    const Case cases[] = {
        {"silent server, head limit",
         {{"silent", true}},
         {std::nullopt, 200ms, std::nullopt, std::nullopt},
         TransportError::Kind::timeout,
         TransportError::Phase::head},
        {"stalled stream, idle limit",
         {{"chunks", QJsonArray{"data: 1\n"}}, {"silentAfterHead", true}},
         {std::nullopt, 5s, 200ms, std::nullopt},
         TransportError::Kind::timeout,
         TransportError::Phase::idle},
        {"slow trickle, whole limit",
         {{"chunks", QJsonArray{"a\n", "b\n", "c\n", "d\n", "e\n"}}, {"chunkDelayMs", 150}},
         {std::nullopt, 5s, 5s, 300ms},
         TransportError::Kind::timeout,
         TransportError::Phase::whole},
    };
    // An exchange ended early is aborted and never read again: nothing is logged (Qt would warn
    // about reading a closed reply).
    const testsupport::LoggedMessages logged;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.script("GET", kPath, c.answer);
        // Reading through readLines covers both places a limit can strike: before the head has
        // come, and while waiting for a line.
        const TransportError error = transportFailure(readLines(backend::Request::get(kPath, c.limits)));
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.phase(), c.phase);
    }
    // The reader stops a stream whose server has gone silent: what came is all there is.
    backend.script("GET", kPath, {{"chunks", QJsonArray{"data: 1\n"}}, {"silentAfterHead", true}});
    // Limits of 5 s keep a time-out from ending this stream before the abort does.
    const std::unique_ptr<backend::ResponseStream> stopped =
        runTask(backend::ResponseStream::open(backend::Request::get(kPath, {std::nullopt, 5s, 5s, 5s})));
    stopped->abort();
    // The operands are this way round on purpose: what was read must be a beginning of what was
    // sent. Nothing at all also passes, since the abort may come before the line has arrived.
    // readAll must return here, not throw.
    EXPECT_TRUE(QByteArray("data: 1\n").startsWith(runTask(stopped->readAll())));
    EXPECT_EQ(logged.messages(), QStringList());
    // Limits cap only what a request sets: without a head limit the capped request still waits.
    backend::ScopedLimitCaps caps({std::nullopt, 100ms, std::nullopt, std::nullopt});
    backend.script("GET", kPath, {{"delayMs", 300}, {"body", "late"}});
    // The answer takes 300 ms, three times the capped head limit, so a cap that imposed a limit of
    // its own would fail this request.
    EXPECT_EQ(runTask(backend::send(backend::Request::get(kPath))).text(), "late");
}

TEST_F(BackendStreamTest, TellsSocketFailuresFromBrokenAnswers)
{
    // Qt tries a dropped kept-alive connection twice: drop every attempt.
    backend.script("GET", kPath, {{"close", true}}, -1);
    EXPECT_EQ(transportFailure(backend::send(backend::Request::get(kPath))).kind(), TransportError::Kind::socket);
    // The script above answers without end, so it is removed before the same path gets another
    // answer.
    backend.clearScripts();

    // Here the head and part of the body arrive before the break, so the failure counts as a
    // broken answer and not as a socket failure.
    backend.script("GET", kPath, {{"chunks", QJsonArray{"part"}}, {"abortAfterHead", true}});
    const TransportError broken = transportFailure(backend::send(backend::Request::get(kPath)));
    EXPECT_EQ(broken.kind(), TransportError::Kind::protocol);
    EXPECT_EQ(broken.message(), "回应在传输中途中断");
}

TEST_F(BackendStreamTest, KeepsNoCookiesAndSendsTheTokenOnlyWhenHeldAndWanted)
{
    // The first answer sets a cookie; the second request, log[1] below, must not bring it back.
    backend.script("GET", kPath, {{"body", "x"}, {"headers", QJsonObject{{"Set-Cookie", "sid=abc; Path=/"}}}});
    runTask(backend::send(backend::Request::get(kPath)));
    backend.script("GET", kPath, {{"body", "x"}});
    runTask(backend::send(backend::Request::get(kPath)));

    backend.addAccount("p@example.com", "secret1");
    // The login is itself a request to the backend and takes log[2].
    runTask(AuthService::instance().login("p@example.com", "secret1"));
    backend::Request withToken = backend::Request::get(kPath);
    backend::Request withoutToken = backend::Request::get(kPath);
    // Only leaving the token out has to be asked for; a request made by get sends it once one is
    // held.
    withoutToken.token = backend::TokenUse::omit;
    backend.script("GET", kPath, {{"body", "x"}}, 2);
    runTask(backend::send(withToken));
    runTask(backend::send(withoutToken));

    const auto log = backend.log();
    // Two requests before the login, the login, then one with the token and one without. An
    // assertion, because the lines below index into the log.
    ASSERT_EQ(log.size(), 5);
    EXPECT_FALSE(log[0].hasHeader("x-auth-token"));
    EXPECT_FALSE(log[1].hasHeader("cookie"));
    EXPECT_EQ(log[3].header("x-auth-token"), *AuthService::instance().token());
    EXPECT_FALSE(log[4].hasHeader("x-auth-token"));
}

TEST_F(BackendStreamTest, BodiesAndLinesBeyondTheirCapsAreRefused)
{
    // Sets the body cap on a plain GET, so each case below differs only in its cap and its answer.
    auto capped = [](qint64 maxBody) {
        backend::Request request = backend::Request::get(kPath);
        request.maxBody = maxBody;
        return request;
    };
    // Announced by its length, or arriving in pieces with no length: refused either way.
    backend.script("GET", kPath, {{"body", QString(5000, 'a')}});
    EXPECT_EQ(transportFailure(backend::send(capped(1000))).message(), "服务器的回应过大");
    QJsonArray pieces;
    for (int i = 0; i < 10; ++i)
        pieces.append(QString(500, 'b'));
    backend.script("GET", kPath, {{"chunks", pieces}});
    // Ten pieces of 500 make 5000 bytes. Four of them just fill the cap of 2000 and the fifth
    // passes it, so the refusal has to come from counting what arrives.
    const TransportError piecewise = transportFailure(backend::send(capped(2000)));
    EXPECT_EQ(piecewise.kind(), TransportError::Kind::protocol);
    EXPECT_EQ(piecewise.message(), "服务器的回应过大");
    // A body of exactly the cap is accepted; the limit is inclusive.
    backend.script("GET", kPath, {{"body", QString(1000, 'c')}});
    EXPECT_EQ(runTask(backend::send(capped(1000))).body.size(), 1000);
    // Every request has a cap, whether its client sets one or not.
    backend.script("GET", kPath, {{"body", QString(backend::kDefaultMaxBody + 1, 'd')}});
    EXPECT_EQ(transportFailure(backend::send(backend::Request::get(kPath))).message(), "服务器的回应过大");

    // A line that never ends is cut at the line cap, not read for ever.
    auto linesUpTo = [](qsizetype maxLine) -> QCoro::Task<QList<QByteArray>> {
        // The request keeps its default body cap, so in the cases below only maxLine can end the
        // reading.
        backend::Request request = backend::Request::get(kPath);
        std::unique_ptr<backend::ResponseStream> stream = co_await backend::ResponseStream::open(std::move(request));
        QList<QByteArray> lines;
        while (std::optional<QByteArray> line = co_await stream->nextLine(maxLine))
            lines.append(*line);
        co_return lines;
    };
    backend.script("GET", kPath,
                   {{"chunks", QJsonArray{"short\n", QString(400, 'e'), QString(400, 'e'), QString(400, 'e')}}});
    // Three pieces of 400 without a line feed make 1200 bytes, past the line cap of 1000.
    EXPECT_EQ(transportFailure(linesUpTo(1000)).message(), "服务器发送的一行过长");
    // The middle line is 600 and 400 bytes from two chunks, exactly 1000: a line may fill its cap,
    // and its line feed is not counted.
    backend.script("GET", kPath, {{"chunks", QJsonArray{"one\n" + QString(600, 'f'), QString(400, 'f') + "\nthree"}}});
    EXPECT_EQ(runTask(linesUpTo(1000)), (QList<QByteArray>{"one", QByteArray(1000, 'f'), "three"}));
}
