#pragma once
// The standard method encoding of the channels, in CBOR. A call is the map
// {"method": text, "args": value}; a reply is the CBOR encoding of its value (null included), and
// an empty reply means "not implemented". There is no error reply.

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>

#include <optional>

namespace toolkit {

struct MethodCall {
    QString method;
    QCborValue arguments;  // undefined when the call has none

    // Typed reads of the argument map: a missing map, a missing key and a value of another
    // type all count as not given.
    std::optional<QString> stringArg(const QString &key) const;
    std::optional<double> numberArg(const QString &key) const;  // integers count as numbers
};

struct MethodReply {
    bool implemented = false;  // false: the other side has no such method
    QCborValue value;          // the answer; null for "nothing"
};

namespace MethodCodec {
QByteArray encodeCall(const MethodCall &call);
std::optional<MethodCall> decodeCall(const QByteArray &bytes);
QByteArray encodeReply(const QCborValue &value);
QByteArray notImplemented();
// nullopt for bytes that are not one CBOR value.
std::optional<MethodReply> decodeReply(const QByteArray &bytes);
}  // namespace MethodCodec

}  // namespace toolkit
