// Prints: "data:" lines per second that the language-model client reads, parses and hands to its
// caller from a loopback HTTP stream, and the line rules alone on a mixed batch of lines.
#include "run_task.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/llm/llm_service.h"
#include "services/llm/llm_texts.h"
#include "temp_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

// Builds `lines` delta events and one closing done event. The blank line after each is the event
// separator, so the client reads about twice as many lines as there are deltas.
QByteArray streamBody(int lines)
{
    QByteArray body;
    // An event with a four-digit index takes exactly 48 bytes in UTF-8, and shorter indexes take
    // less. For 2,000 lines the slack also covers the 21-byte done event: 94,911 bytes in 96,000.
    body.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        body += "data: {\"delta\":\"第" + QByteArray::number(i) + "段，黑棋稳健。\"}\n\n";
    body += "data: {\"done\":true}\n\n";
    return body;
}

// Answers every request on the loopback port with the same event stream, then closes.
class LoopbackStream : public QTcpServer {
public:
    explicit LoopbackStream(QByteArray body) : body_(std::move(body))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ending the request header triggers the answer; the property
                    // keeps it to one per connection, even if more bytes arrive later.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket
                        ->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\nContent-Length: "
                                + QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    // Qt closes the socket only after the pending bytes are written, so the large
                    // body is not cut short.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray body_;
};

void StreamLinesThroughClient(benchmark::State &state)
{
    testsupport::TempHome home;
    const int lines = int(state.range(0));
    LoopbackStream server(streamBody(lines));
    // The path is asked for after TempHome exists, and the server already listens, so its port can
    // be written here.
    QFile config(testsupport::runTask(AppPaths::file("config.json")));
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write(QJsonDocument(QJsonObject{{"backend_url", QString("http://127.0.0.1:%1").arg(server.serverPort())}})
                     .toJson());
    config.close();
    AppConfig::resetForTesting();
    testsupport::runTask(AppConfig::load());

    LlmService llm;
    std::int64_t pieces = 0;
    for (auto _ : state) {
        // Counts callback calls, so the rate reflects what reached the caller, not what the server
        // sent.
        int seen = 0;
        const QString answer =
            testsupport::runTask(llm.chatStream("棋盘", std::nullopt, {{ChatTurnRole::user, "怎么走"}},
                                                [&](const QString &) { ++seen; }));
        benchmark::DoNotOptimize(answer);
        pieces += seen;
    }
    // kIsRate divides by elapsed time: 20,000 pieces in 0.5 s show as 40,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(double(pieces), benchmark::Counter::kIsRate);
    // The server dies with this function, so its address must not stay in the loaded
    // configuration.
    AppConfig::resetForTesting();
}
// Wall time, because waiting on the loopback sockets would not show in CPU time.
BENCHMARK(StreamLinesThroughClient)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParseStreamLines(benchmark::State &state)
{
    const QStringList lines{R"(data: {"delta":"这一手很好，"})",
                            "",
                            ": keep-alive",
                            R"(data: {"delta":"黑棋领先约 3.5 目。"})",
                            "event: message",
                            R"(data: {"done":true})"};
    std::int64_t parsed = 0;
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(llm_texts::parseStreamLine(line));
        // Adds six a pass: blank, comment and event lines count too.
        parsed += lines.size();
    }
    state.counters["lines/s"] = benchmark::Counter(double(parsed), benchmark::Counter::kIsRate);
}
BENCHMARK(ParseStreamLines);

}  // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
