/*
 * Forwards SpeechSocket calls to one QWebSocket, whose signals come back as the base class's own.
 */
#pragma once
// The recognition service's socket through Qt WebSockets.

#include "services/speech/speech_socket.h"

class QWebSocket;

class QtSpeechSocket : public SpeechSocket {
    Q_OBJECT
public:
    explicit QtSpeechSocket(QObject *parent = nullptr);

    void open(const QUrl &url) override;
    void sendBinary(const QByteArray &data) override;
    void sendText(const QString &text) override;
    void abort() override;

private:
    // A child of this object, deleted with it.
    QWebSocket *socket_;
};
