#include "qt_speech_socket.h"

#include <QWebSocket>

QtSpeechSocket::QtSpeechSocket(QObject *parent)
    : SpeechSocket(parent), socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    connect(socket_, &QWebSocket::connected, this, &SpeechSocket::connected);
    connect(socket_, &QWebSocket::disconnected, this, &SpeechSocket::disconnected);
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
