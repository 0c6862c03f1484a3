/*
 * Routes each message to its channel's handler and brings one reply back, both as queued calls.
 * send() wraps the sender's callback in a BinaryReply, whose copies share a slot; a handler may
 * answer at once or keep a copy and answer later. If the last copy goes unanswered, the slot's
 * destructor sends the empty reply.
 */
#include "toolkit/binary_messenger.h"

#include <QDebug>
#include <QPointer>

namespace toolkit {

struct BinaryReply::Slot {
    std::function<void(const QByteArray &)> deliver;
    bool answered = false;
    ~Slot()
    {
        if (!answered && deliver)
            deliver({});
    }
};

BinaryReply::BinaryReply(std::function<void(const QByteArray &)> deliver) : slot_(std::make_shared<Slot>())
{
    slot_->deliver = std::move(deliver);
}

void BinaryReply::operator()(const QByteArray &reply) const
{
    if (slot_->answered) {
        qWarning() << "channel reply answered twice; the second answer is dropped";
        return;
    }
    // Set before delivering, so a callback that answers again is caught by the check above.
    slot_->answered = true;
    if (slot_->deliver)
        slot_->deliver(reply);
}

bool BinaryReply::answered() const
{
    return slot_->answered;
}

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

void BinaryMessenger::setMessageHandler(const QString &channel, const BinaryMessageHandler &handler)
{
    if (handler)
        handlers_.insert(channel, handler);
    else
        handlers_.remove(channel);
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message,
                           std::function<void(const QByteArray &)> onReply)
{
    // A handler may keep its reply longer than the messenger lives; the answer is then dropped.
    QPointer<BinaryMessenger> self(this);
    auto deliverReply = [self, onReply = std::move(onReply)](const QByteArray &reply) {
        if (!self || !onReply)
            return;
        QMetaObject::invokeMethod(
            self, [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, deliverReply] {
            BinaryReply reply(deliverReply);
            // Looked up on delivery, not in send(), so a handler registered in between still gets
            // the message.
            const auto it = handlers_.constFind(channel);
            if (it == handlers_.constEnd()) {
                reply({});
                return;
            }
            const BinaryMessageHandler handler = it.value();  // a handler may replace itself
            handler(message, reply);
        },
        Qt::QueuedConnection);
}

}  // namespace toolkit
