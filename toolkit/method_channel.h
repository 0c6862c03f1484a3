#pragma once
// A named channel carrying method calls in the standard encoding (method_codec.h) over a
// BinaryMessenger. The caller side awaits one reply per call; the handler side answers each
// call exactly once, now or later (after a dialog closes, when speech ends).

#include "toolkit/binary_messenger.h"
#include "toolkit/method_codec.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <stdexcept>

namespace toolkit {

// Raised on the calling side for a reply that cannot be decoded.
class MethodChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The handler side's answer to one call. Copies share the one answer; a call dropped without an
// answer is answered as not implemented.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
    void success(const QCborValue &value = QCborValue(nullptr)) const { reply_(MethodCodec::encodeReply(value)); }
    void notImplemented() const { reply_(MethodCodec::notImplemented()); }
    bool answered() const { return reply_.answered(); }

private:
    BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodResult &result)>;

class MethodChannel {
public:
    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return name_; }

    // Throws MethodChannelError when the messenger is gone or the reply cannot be decoded.
    QCoro::Task<MethodReply> invokeMethod(QString method, QCborValue arguments = QCborValue());

    // An empty handler removes it; undecodable calls are answered as not implemented.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    QString name_;
    QPointer<BinaryMessenger> messenger_;
};

}  // namespace toolkit
