#include "qt_speech_socket.h"

#include <QWebSocket>

QtSpeechSocket::QtSpeechSocket(QObject *parent)
    : SpeechSocket(parent), socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    // A recognition frame is a short text; Qt's own bound is 2 GB. A frame announced larger, or a
    // message grown larger, ends the connection before its body is read.
    constexpr qint64 kMaxMessage = 1024 * 1024;
    socket_->setMaxAllowedIncomingFrameSize(kMaxMessage);
    socket_->setMaxAllowedIncomingMessageSize(kMaxMessage);
    connect(socket_, &QWebSocket::connected, this, &SpeechSocket::connected);
    connect(socket_, &QWebSocket::disconnected, this, [this] {
        // Closed for a frame beyond the bound: the stream broke, it did not end.
        if (socket_->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            emit broken();
        else
            emit disconnected();
    });
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &SpeechSocket::broken);
    connect(socket_, &QWebSocket::textMessageReceived, this, &SpeechSocket::textReceived);
}

void QtSpeechSocket::open(const QUrl &url)
{
    socket_->open(url);
}

void QtSpeechSocket::sendBinary(const QByteArray &data)
{
    socket_->sendBinaryMessage(data);
}

void QtSpeechSocket::sendText(const QString &text)
{
    socket_->sendTextMessage(text);
}

void QtSpeechSocket::abort()
{
    socket_->abort();
}
