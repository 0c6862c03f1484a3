#pragma once
// Named channels between the host and the App library, which live in one process. Messages and
// replies are opaque bytes; an empty reply means "not implemented". Both the delivery of a
// message and the delivery of its reply go through the event loop, so a sender never sees its
// reply before send() has returned.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace toolkit {

// Answers one message. Copies share one slot: the first call answers, later calls are ignored,
// and a message whose every copy is dropped unanswered is answered as "not implemented".
class BinaryReply {
public:
    explicit BinaryReply(std::function<void(const QByteArray &)> deliver);
    void operator()(const QByteArray &reply) const;
    bool answered() const;

private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject *parent = nullptr);

    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString &channel, const BinaryMessageHandler &handler);

    // Without a handler the reply is empty ("not implemented").
    void send(const QString &channel, const QByteArray &message, std::function<void(const QByteArray &)> onReply);

private:
    QHash<QString, BinaryMessageHandler> handlers_;
};

}  // namespace toolkit
