#pragma once
// The WebSocket that carries a spoken question to the recognition service, as voice input uses it.
// The socket itself lives in the voice module (voice_module.h): the App library does not link
// Qt WebSockets.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class SpeechSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QUrl &url) = 0;
    virtual void sendBinary(const QByteArray &data) = 0;
    virtual void sendText(const QString &text) = 0;
    // Drops the connection at once, without a close handshake.
    virtual void abort() = 0;

signals:
    void connected();
    void disconnected();
    // The connection failed or broke (a close handshake is no failure).
    void broken();
    void textReceived(const QString &text);
};
