#pragma once
// Test-only: an HTTP server on a loopback port that misbehaves on purpose. To every request it
// sends a head and the start of a body, then either closes, keeps sending filler without end (up
// to a bound, so a client that never hangs up cannot take the test's memory), trickles one byte of
// filler every 100 ms (well inside any idle limit) for as long as the client listens, or falls
// silent with the connection open. It tells how much it sent and whether the client hung up.
//
// It runs on a thread of its own, as a real server would: it goes on sending while the client's
// thread is busy, as fast as the client's connection takes the bytes.

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace testsupport {

class FaultHttpServer {
public:
    enum class Then { close, endless, trickle, silent };

    // An endless answer repeats `filler` (256 KB of zero bytes unless given: a body of no framing,
    // so pass chunks ready framed for a chunked answer).
    FaultHttpServer(QByteArray head, QByteArray body, Then then, qint64 bound = 64 * 1024 * 1024,
                    QByteArray filler = QByteArray(256 * 1024, '\0'))
        : answer_(head + "\r\n" + body), then_(then), bound_(bound), filler_(std::move(filler))
    {
        home_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &home_, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~FaultHttpServer()
    {
        QMetaObject::invokeMethod(
            &home_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    FaultHttpServer(const FaultHttpServer &) = delete;
    FaultHttpServer &operator=(const FaultHttpServer &) = delete;

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    // The bytes handed to the connection (written to the system, not merely queued).
    qint64 sent() const { return sent_; }
    bool clientHungUp() const { return hungUp_; }
    // What had been sent when the client hung up (0 while it has not).
    qint64 sentAtHangUp() const { return sentAtHangUp_; }

private:
    // On the server's thread from here on.
    void listen()
    {
        server_ = new QTcpServer;
        server_->listen(QHostAddress::LocalHost);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection())
                serve(socket);
        });
    }

    void serve(QTcpSocket *socket)
    {
        socket->setParent(server_);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            sentAtHangUp_ = sent_.load();
            hungUp_ = true;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            if (started_)
                return;
            started_ = true;
            socket->write(answer_);
            if (then_ == Then::close)
                socket->disconnectFromHost();
            if (then_ == Then::trickle) {
                auto *drip = new QTimer(socket);
                QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("a"); });
                drip->start(100);
            }
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
            sent_ += written;
            if (then_ != Then::endless || socket->bytesToWrite() > 0 || sent_ >= bound_)
                return;
            socket->write(filler_);
        });
    }

    QThread thread_;
    QObject home_;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
    QByteArray answer_;
    Then then_;
    qint64 bound_;
    QByteArray filler_;
    bool started_ = false;
    std::atomic<qint64> sent_ = 0;
    std::atomic<qint64> sentAtHangUp_ = 0;
    std::atomic<bool> hungUp_ = false;
};

}  // namespace testsupport
