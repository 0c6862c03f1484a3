// Prints what one streamed answer costs the chat panel, as a token stream delivers it: one
// character a piece, each piece its own "data:" line in its own network write. The figures are the
// process's CPU time from the question to the end of the send (the loopback server, the client
// and the panel; the panel's work is nearly all of it), the CPU time per piece, and the resident
// memory after the answer and at its peak. A cost that grows with the answer is linear: 5,000
// pieces cost about 2.5 times 2,000.
//
// With the arguments "endless [runs]" (3 runs unless given): one question answered by a server that streams "data:" lines
// without end as fast as the connection takes them (one piece of answer, then lines the client
// skips, so only the cap on the body ends it). It prints the time until the conversation shows the
// error, the resident memory at its peak and 2 s after, and what the server had sent when the
// client closed the connection (or that it was still open).
#include "controller/game_controller.h"
#include "fault_http_server.h"
#include "run_task.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/llm/llm_service.h"
#include "temp_home.h"
#include "test_engine.h"
#include "ui/chat/chat_messages.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "process_figures.h"

#include <cstdio>
#include <ctime>

namespace {

using testsupport::cpuMs;
using testsupport::memoryMb;

// Answers a request with an event stream of `pieces` one-character deltas, one network write per
// piece, a write every event-loop turn (as fast as the panel lets the loop run).
class TrickleStream : public QTcpServer {
public:
    explicit TrickleStream(int pieces) : pieces_(pieces)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
                    auto *timer = new QTimer(socket);
                    auto sent = std::make_shared<int>(0);
                    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
                        if (*sent == pieces_) {
                            timer->stop();
                            socket->write("data: {\"done\":true}\n\n");
                            socket->disconnectFromHost();
                            return;
                        }
                        static const char16_t kText[] = u"黑棋稳健地守住了右下角，白棋可以考虑拆边。";
                        const QChar piece(kText[*sent % (std::size(kText) - 1)]);
                        socket->write(QByteArray("data: {\"delta\":\"") + QString(piece).toUtf8() + "\"}\n\n");
                        ++*sent;
                    });
                    timer->start(0);
                });
            }
        });
    }

private:
    int pieces_;
};

void pointBackendAt(quint16 port)
{
    QFile config(testsupport::runTask(AppPaths::file("config.json")));
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write(QJsonDocument(QJsonObject{{"backend_url", QString("http://127.0.0.1:%1").arg(port)}}).toJson());
    config.close();
    AppConfig::resetForTesting();
    testsupport::runTask(AppConfig::load());
}

// The question asked in a panel against the server at `port`: `beforeAsk` runs just before it,
// `report` gets the CPU time, the wall clock and whether it ended once the send ended.
template <typename BeforeAsk, typename Report>
void askInPanel(quint16 port, BeforeAsk beforeAsk, Report report)
{
    pointBackendAt(port);

    testsupport::TestEngineHub hub;
    GameController controller(hub.factory());
    hub.controller = &controller;
    testsupport::runTask(controller.setMode(GameMode::freePlay));
    LlmService llm;
    ChatSession session;
    {
        ChatPanel panel(
            &controller, &llm, &session, [](const QString &) {}, [](ToolResultFocus) {});
        panel.resize(360, 640);
        panel.show();
        QSignalSpy ended(&panel, &ChatPanel::sendEnded);

        beforeAsk();
        const double cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        panel.inputBox()->setPlainText(QStringLiteral("我现在形势怎么样"));
        QTest::keyClick(panel.inputBox(), Qt::Key_Return);
        while (ended.isEmpty() && wall.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        report(cpuMs() - cpuBefore, qint64(wall.elapsed()), !ended.isEmpty(), session);
        std::fflush(stdout);
    }
    hub.controller = nullptr;
    testsupport::waitForDetachedWork();
    AppConfig::resetForTesting();
}

void answerOf(int pieces)
{
    testsupport::TempHome home;
    TrickleStream server(pieces);
    askInPanel(
        server.serverPort(), [] {},
        [pieces](double cpu, qint64 wallMs, bool ended, const ChatSession &) {
            std::printf("%5d one-character pieces: UI CPU %8.0f ms (%.3f ms a piece), wall %6lld ms, "
                        "RSS after %6.0f MB, peak %6.0f MB%s\n",
                        pieces, cpu, cpu / pieces, wallMs, memoryMb("VmRSS:"), memoryMb("VmHWM:"),
                        ended ? "" : " (did not end within 10 minutes)");
        });
}

void endlessAnswer()
{
    using testsupport::FaultHttpServer;
    testsupport::TempHome home;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n";
    QByteArray filler;
    while (filler.size() < 256 * 1024)
        filler += ": keep-alive\n\ndata: {\"delta\":\"\"}\n\n";
    // A bound for the server, so that a client without one cannot take the whole machine.
    constexpr qint64 kServerBound = 3LL * 1024 * 1024 * 1024;
    FaultHttpServer server(head, "data: {\"delta\":\"黑棋稳健，\"}\n\n", FaultHttpServer::Then::endless, kServerBound,
                           filler);
    double before = 0;
    const auto beforeAsk = [&] {
        before = memoryMb("VmRSS:");
        testsupport::resetMemoryPeak();
    };
    askInPanel(QUrl(server.url({})).port(), beforeAsk,
               [&](double cpu, qint64 wallMs, bool ended, const ChatSession &session) {
                   const double peak = memoryMb("VmHWM:");
                   const bool hungUp =
                       testsupport::waitFor([&] { return server.clientHungUp(); }, std::chrono::seconds(2));
                   testsupport::pumpEvents(std::chrono::seconds(2));
                   const auto *lastText = session.messages.isEmpty()
                                              ? nullptr
                                              : dynamic_cast<const TextMessage *>(session.messages.last().get());
                   const QString last = lastText ? lastText->text : QString();
                   std::printf("endless stream: %s after %lld ms (UI CPU %.0f ms); RSS at the question %.0f MB, peak %.0f MB "
                               "(+%.0f), 2 s after %.0f MB; %s\n  last bubble: %s\n",
                               ended ? "ended" : "did not end", wallMs, cpu, before, peak, peak - before,
                               memoryMb("VmRSS:"),
                               hungUp ? qPrintable(QStringLiteral("connection closed by the client after %1 MB sent")
                                                       .arg(double(server.sentAtHangUp()) / (1024 * 1024), 0, 'f', 1))
                                      : qPrintable(QStringLiteral("connection still open, %1 MB sent")
                                                       .arg(double(server.sent()) / (1024 * 1024), 0, 'f', 1)),
                               qPrintable(last));
               });
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 2 && QByteArray(argv[1]) == "endless") {
        const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
        for (int i = 0; i < runs; ++i)
            endlessAnswer();
        return 0;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {2000, 5000};
    for (int pieces : sizes)
        answerOf(pieces);
    return 0;
}
