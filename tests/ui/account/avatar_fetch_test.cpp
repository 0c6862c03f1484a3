// The avatar's download against a server that misbehaves: an answer without end and an answer
// that falls silent are both cut off (the connection closed, nothing shown), an answer cut short
// shows nothing; a whole one shows.
#include "support/fault_http_server.h"
#include "support/png_bytes.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "ui/account/avatar_widget.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::FaultHttpServer;
using namespace std::chrono_literals;

TEST(AvatarFetch, AnAnswerTooLargeOrTooSlowIsCutOff)
{
    constexpr qint64 kFillerBound = 512LL * 1024 * 1024;
    testsupport::TempHome home;
    const QByteArray png = testsupport::pngOf({8, 8}, Qt::red);
    const QByteArray whole = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                             + QByteArray::number(png.size()) + "\r\nConnection: close\r\n";
    // Longer than what is sent before the connection ends: a cut answer, however whole its image.
    const QByteArray cut = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                           + QByteArray::number(png.size() + 1000) + "\r\nConnection: close\r\n";
    // No length: the body runs until the connection ends, and the image is whole at its start.
    const QByteArray open = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
    struct Case {
        const char *what;
        QByteArray head;
        FaultHttpServer::Then then;
        bool shows;
    };
    const Case cases[] = {
        {"a whole answer", whole, FaultHttpServer::Then::close, true},
        {"cut short", cut, FaultHttpServer::Then::close, false},
        {"filler without end", open, FaultHttpServer::Then::endless, false},
        {"silent after the image", open, FaultHttpServer::Then::silent, false},
    };
    std::vector<std::unique_ptr<FaultHttpServer>> servers;
    std::vector<std::unique_ptr<AvatarView>> views;
    for (const Case &c : cases) {
        servers.push_back(std::make_unique<FaultHttpServer>(c.head, png, c.then, kFillerBound));
        views.push_back(std::make_unique<AvatarView>(servers.back()->url("/avatar.png"), nullptr, 40));
    }
    // Past the fetch's idle limit, within the test's.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return std::all_of(servers.begin(), servers.end(), [](const auto &s) { return s->clientHungUp(); }); },
        60s));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(servers[i]->clientHungUp());
        EXPECT_EQ(views[i]->showsImage(), cases[i].shows);
        // Cut by the size limit while the filler still flowed (the loopback outruns the client's
        // reaction by some megabytes), not by the idle limit once the server ran dry.
        EXPECT_LT(servers[i]->sent(), kFillerBound);
    }
}
