// Public fetches (images, the update feed, the sign-in page's check) against a server that trickles
// a byte now and then, never silent long enough for the idle limit: the whole limit ends them, the
// connection is closed, and an answer that comes in time is still read.
#include "services/backend/backend_request.h"
#include "services/backend/public_fetch.h"
#include "support/fault_http_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

using testsupport::FaultHttpServer;
using namespace std::chrono_literals;

TEST(PublicFetch, AServerThatTricklesIsCutOffByTheWholeLimit)
{
    backend::Limits caps;
    caps.whole = 1500ms;  // the idle limit stays: each byte comes long before it
    const backend::ScopedLimitCaps capped(caps);

    const QByteArray openBody = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    // The head never ends: the trickled bytes make a last line that never ends.
    const QByteArray openHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Slow: a";
    const QByteArray whole = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n";
    struct Case {
        const char *what;
        QByteArray head;
        QByteArray body;
        FaultHttpServer::Then then;
        std::function<QCoro::Task<QByteArray>(QString)> fetch;
        QByteArray answer;  // empty: the fetch fails with the time-out
    };
    const auto body = [](QString url) { return fetchPublicUrl(std::move(url), 1024 * 1024); };
    const auto status = [](QString url) -> QCoro::Task<QByteArray> {
        co_return QByteArray::number(co_await publicUrlStatus(std::move(url)));
    };
    const Case cases[] = {
        {"a body in time", whole, "hello", FaultHttpServer::Then::close, body, "hello"},
        {"a status in time", whole, "hello", FaultHttpServer::Then::close, status, "200"},
        {"a body without end, byte by byte", openBody, "start", FaultHttpServer::Then::trickle, body, {}},
        {"a head without end, byte by byte", openHead, {}, FaultHttpServer::Then::trickle, status, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaultHttpServer server(c.head, c.body, c.then);
        std::optional<QString> failure;
        QByteArray answer;
        try {
            // Bounded here too: without a whole limit the trickle would hold the fetch for ever.
            answer = testsupport::runTask(c.fetch(server.url("/slow")), 20s);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (c.answer.isEmpty()) {
            EXPECT_EQ(failure, QStringLiteral("下载超时"));
            EXPECT_TRUE(testsupport::waitFor([&] { return server.clientHungUp(); }, 5s));
        } else {
            EXPECT_FALSE(failure) << failure->toStdString();
            EXPECT_EQ(answer, c.answer);
        }
    }
}

// A small file may hold a huge picture: what is kept to be shown is never larger than it is shown.
TEST(PublicFetch, APictureIsDecodedNoLargerThanItIsShown)
{
    const auto encoded = [](QSize size, const char *format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        QSize shown;
    };
    const Case cases[] = {
        {"a huge PNG in a small file", encoded({3000, 3000}, "PNG"), {kShownImageSide, kShownImageSide}},
        {"a wide JPEG", encoded({4000, 1000}, "JPEG"), {kShownImageSide, kShownImageSide / 4}},
        {"an avatar as uploaded", encoded({256, 256}, "PNG"), {256, 256}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.bytes.size(), 1024 * 1024);
        const std::optional<QImage> image = decodeShownImage(c.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.shown);
    }
    EXPECT_FALSE(decodeShownImage("not a picture"));
}
