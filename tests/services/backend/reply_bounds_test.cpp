// An answer far beyond its cap, from a server that sends as fast as the connection takes it while
// the interface thread is busy: whatever its framing, it is refused as too large, the process
// never holds much more than the cap, and the connection is closed at once.
#include "services/backend/backend_request.h"
#include "services/backend/bounded_reply.h"
#include "services/backend/public_fetch.h"
#include "support/fault_http_server.h"
#include "support/process_figures.h"
#include "support/run_task.h"
#include "support/standin_backend_client.h"
#include "support/temp_home.h"
#include "toolkit/signal_wait.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using backend::TransportError;
using testsupport::FaultHttpServer;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kCap = backend::kDefaultMaxBody;
// The interface thread stays busy until the server has sent this much (a client reading without
// bound takes it all meanwhile) or can send no more.
constexpr qint64 kBusyBound = 64 * kMB;
// The most a client that reads within its cap may hold: the body up to the cap and what is on its
// way, each in a copy or two.
constexpr double kPeakBoundMb = 4.0 * kCap / kMB;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer pads every allocation and keeps freed memory aside for a while: the process's
// peak then tells nothing of what the reader held. What the server could send still does.
constexpr bool kPeakIsTheReaders = false;
#else
constexpr bool kPeakIsTheReaders = true;
#endif

QByteArray repeated(const QByteArray &piece, qsizetype atLeast)
{
    QByteArray filler;
    while (filler.size() < atLeast)
        filler += piece;
    return filler;
}

// Holds the interface thread as a long layout or paint does, as long as the server still gets
// bytes through.
void busyWhileTheServerSends(const FaultHttpServer &server)
{
    QElapsedTimer clock;
    clock.start();
    qint64 seen = -1;
    while (server.sent() != seen && server.sent() < kBusyBound && clock.elapsed() < 10000) {
        seen = server.sent();
        QThread::msleep(100);
    }
}

enum class Read { whole, lines };

QCoro::Task<> readBusily(const FaultHttpServer *server, QByteArray method, Read read)
{
    backend::Request request = backend::Request::get(QStringLiteral("/api/quorvel/answer"));
    if (method == "POST")  // as the coach asks
        request = backend::Request::postJson(request.path, QJsonDocument(QJsonObject{{"q", "怎么走"}}));
    std::unique_ptr<backend::ResponseStream> stream = co_await backend::ResponseStream::open(std::move(request));
    busyWhileTheServerSends(*server);
    if (read == Read::whole) {
        co_await stream->readAll();
        co_return;
    }
    // Lines as long as the whole body may be: only the body's cap can end an endless line.
    while (co_await stream->nextLine(kCap)) {}
}

}  // namespace

TEST(ReplyBounds, AnAnswerBeyondItsCapIsRefusedAsItArrivesAndItsConnectionClosed)
{
    testsupport::TempHome home;
    const QByteArray open = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n";
    const QByteArray chunk = repeated("data: {\"delta\":\"棋\"}\n\n", 64 * 1024);
    struct Case {
        const char *what;
        QByteArray head;
        QByteArray filler;
        QByteArray method;
        Read read;
    };
    const Case cases[] = {
        {"announced by its length", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n", QByteArray(256 * 1024, 'a'),
         "GET", Read::whole},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n",
         QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n", "GET", Read::whole},
        {"short event-stream lines", open, chunk, "POST", Read::lines},
        {"one endless line", open, QByteArray(256 * 1024, 'a'), "POST", Read::lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultHttpServer server(c.head, {}, FaultHttpServer::Then::endless, 4 * kBusyBound, c.filler);
        // Over loopback the answer could otherwise come before the client's own thread has set up
        // its reading, which no server across a network manages.
        server.answerAfter(50ms);
        testsupport::pointApplicationAt(server.url({}));
        const double before = testsupport::memoryMb("VmRSS:");
        ASSERT_TRUE(testsupport::resetMemoryPeak());
        std::optional<QString> failure;
        try {
            testsupport::runTask(readBusily(&server, c.method, c.read), 20s);
        } catch (const TransportError &error) {
            failure = error.message();
        }
        const double peakMb = testsupport::memoryMb("VmHWM:") - before;
        EXPECT_EQ(failure, QStringLiteral("服务器的回应过大"));
        if (kPeakIsTheReaders) {
            EXPECT_LT(peakMb, kPeakBoundMb);
        }
        // Closed by the client while the filler still flowed, not by the server running dry.
        EXPECT_TRUE(testsupport::waitFor([&] { return server.clientHungUp(); }, 5s));
        EXPECT_LT(server.sentAtHangUp(), kBusyBound);
        std::printf("%-26s peak %+7.1f MB, sent %6.1f MB when the client hung up\n", c.what, peakMb,
                    double(server.sentAtHangUp()) / kMB);
    }
}

namespace {

// Reads a reply to its end as the request layer does, on every step, and hangs up past `cap`.
QCoro::Task<> readUpTo(QNetworkReply *reply, qint64 cap)
{
    qint64 received = 0;
    while (!reply->isFinished()) {
        co_await toolkit::nextSignal(reply, &QNetworkReply::readyRead, 5s);
        received += reply->readAll().size();
        if (received > cap) {
            reply->abort();
            co_return;
        }
    }
}

}  // namespace

// The interface thread held from the moment a request starts, before any event of it has run, as a
// busy machine holds it, while the server sends as fast as it can: whatever the request (the bare
// start, whose reader sets its read buffer only after the hold; a backend request; a public fetch),
// no more than the system's socket buffers go out meanwhile, and the cap ends the exchange.
TEST(ReplyBounds, TheBoundHoldsHoweverLongTheThreadIsHeldFromTheStart)
{
    testsupport::TempHome home;
    constexpr qint64 kCapOfTheBareStart = 64 * 1024;
    // Far above the loopback's socket buffers on both sides, far below what the server can send.
    constexpr qint64 kHeldBound = 32 * kMB;
    const QByteArray open = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
    struct Case {
        const char *what;
        std::function<QCoro::Task<>(QString url, const FaultHttpServer *server)> run;
    };
    const Case cases[] = {
        {"the bare start",
         [](QString url, const FaultHttpServer *server) -> QCoro::Task<> {
             std::unique_ptr<QNetworkReply> reply(backend::startBoundedRequest(QNetworkRequest(QUrl(url)), "GET",
                                                                               QByteArray()));
             busyWhileTheServerSends(*server);
             reply->setReadBufferSize(kCapOfTheBareStart);
             co_await readUpTo(reply.get(), kCapOfTheBareStart);
         }},
        {"a backend request",
         [](QString, const FaultHttpServer *server) -> QCoro::Task<> {
             QCoro::Task<backend::Response> started = backend::send(backend::Request::get(QStringLiteral("/api/x")));
             busyWhileTheServerSends(*server);
             co_await std::move(started);
         }},
        {"a public fetch",
         [](QString url, const FaultHttpServer *server) -> QCoro::Task<> {
             QCoro::Task<QByteArray> started = fetchPublicUrl(url, kCap);
             busyWhileTheServerSends(*server);
             co_await std::move(started);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultHttpServer server(open, {}, FaultHttpServer::Then::endless, 4 * kBusyBound);
        testsupport::pointApplicationAt(server.url({}));
        try {
            testsupport::runTask(c.run(server.url(QStringLiteral("/avatar.png")), &server), 20s);
        } catch (const std::exception &) {
            // Too large: each path says so in its own words.
        }
        const qint64 sentWhileHeld = server.sent();
        EXPECT_LT(sentWhileHeld, kHeldBound);
        EXPECT_TRUE(testsupport::waitFor([&] { return server.clientHungUp(); }, 5s));
        EXPECT_LT(server.sentAtHangUp(), kHeldBound);
        std::printf("%-18s sent %6.1f MB while the thread was held\n", c.what, double(sentWhileHeld) / kMB);
    }
}
