/*
 * Carries calls both ways over the messenger: invokeMethod() encodes a call, sends it and suspends
 * until the reply bytes arrive, while setMethodCallHandler() decodes incoming bytes and passes the
 * handler a result to answer with.
 */
#include "toolkit/method_channel.h"

#include "toolkit/completer.h"

namespace toolkit {

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger) : name_(std::move(name)), messenger_(messenger)
{}

// The parameters are taken by value so that the coroutine frame owns them across the wait; the
// method name is read again afterwards for the error text.
QCoro::Task<MethodReply> MethodChannel::invokeMethod(QString method, QCborValue arguments)
{
    if (!messenger_)
        throw MethodChannelError("channel " + name_.toStdString() + " has no messenger");
    Completer<QByteArray> reply;
    messenger_->send(name_, MethodCodec::encodeCall(MethodCall{method, arguments}),
                     [reply](const QByteArray &bytes) { reply.complete(bytes); });
    const QByteArray bytes = co_await reply;
    // Empty bytes are no error here: they decode to a reply with implemented false.
    const auto decoded = MethodCodec::decodeReply(bytes);
    if (!decoded)
        throw MethodChannelError("channel " + name_.toStdString() + ": undecodable reply to " + method.toStdString());
    co_return *decoded;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!messenger_)
        return;
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    // The lambda captures the handler and not the channel, so it does not depend on this object
    // staying alive.
    messenger_->setMessageHandler(name_, [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
        const MethodResult result(std::move(reply));
        const auto call = MethodCodec::decodeCall(message);
        if (!call) {
            result.notImplemented();
            return;
        }
        handler(*call, result);
    });
}

}  // namespace toolkit
