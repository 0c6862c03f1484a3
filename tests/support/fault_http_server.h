#pragma once
// Test-only: an HTTP server on a loopback port that misbehaves on purpose. To every request it
// sends a head and the start of a body, then either closes, keeps sending filler without end (up
// to a bound, so a client that never hangs up cannot take the test's memory), trickles one byte of
// filler every 100 ms (well inside any idle limit) for as long as the client listens, or falls
// silent with the connection open. It tells how much it sent and whether the client hung up.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

class FaultHttpServer {
public:
    enum class Then { close, endless, trickle, silent };

    FaultHttpServer(QByteArray head, QByteArray body, Then then, qint64 bound = 64 * 1024 * 1024)
        : answer_(head + "\r\n" + body), then_(then), bound_(bound)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    qint64 sent() const { return sent_; }
    bool clientHungUp() const { return hungUp_; }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(&server_);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            hungUp_ = true;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            if (started_)
                return;
            started_ = true;
            send(socket, answer_);
            if (then_ == Then::close)
                socket->disconnectFromHost();
            if (then_ == Then::trickle) {
                auto *drip = new QTimer(socket);
                QObject::connect(drip, &QTimer::timeout, socket, [this, socket] { send(socket, "a"); });
                drip->start(100);
            }
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (then_ != Then::endless || socket->bytesToWrite() > 0 || sent_ >= bound_)
                return;
            send(socket, QByteArray(256 * 1024, '\0'));
        });
    }
    void send(QTcpSocket *socket, const QByteArray &bytes)
    {
        socket->write(bytes);
        sent_ += bytes.size();
    }

    QTcpServer server_;
    QByteArray answer_;
    Then then_;
    qint64 bound_;
    qint64 sent_ = 0;
    bool started_ = false;
    bool hungUp_ = false;
};

}  // namespace testsupport
