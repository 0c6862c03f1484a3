/*
 * Translates calls and replies to and from CBOR bytes. Both decoders go through decodeOne(), which
 * accepts exactly one complete value, and then check the shape they need; bad input yields
 * nullopt, not an exception. The typed argument readers work on the decoded call.
 */
#include "toolkit/method_codec.h"

#include <QCborStreamReader>

namespace toolkit {

namespace {
const QString kMethodKey = QStringLiteral("method");
const QString kArgsKey = QStringLiteral("args");

std::optional<QCborValue> decodeOne(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // The offset test rejects trailing bytes: 01 is the integer 1, but 01 02 stops at offset 1 of
    // 2 and is refused.
    if (error.error != QCborError::NoError || error.offset != bytes.size())
        return std::nullopt;
    return value;
}
}  // namespace

std::optional<QString> MethodCall::stringArg(const QString &key) const
{
    if (!arguments.isMap())
        return std::nullopt;
    // A missing key gives an undefined value, which fails the type test below.
    const QCborValue v = arguments.toMap().value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> MethodCall::numberArg(const QString &key) const
{
    if (!arguments.isMap())
        return std::nullopt;
    const QCborValue v = arguments.toMap().value(key);
    if (v.isDouble())
        return v.toDouble();
    // CBOR keeps 1 and 1.0 apart, so a whole number may arrive as an integer. Beyond 2^53 the
    // conversion can round.
    if (v.isInteger())
        return double(v.toInteger());
    return std::nullopt;
}

namespace MethodCodec {

QByteArray encodeCall(const MethodCall &call)
{
    QCborMap map;
    map.insert(kMethodKey, call.method);
    // Leaving the key out lets decodeCall() read it back as undefined; an explicit null is written
    // and stays null.
    if (!call.arguments.isUndefined())
        map.insert(kArgsKey, call.arguments);
    return map.toCborValue().toCbor();
}

std::optional<MethodCall> decodeCall(const QByteArray &bytes)
{
    const auto value = decodeOne(bytes);
    if (!value || !value->isMap())
        return std::nullopt;
    const QCborMap map = value->toMap();
    const QCborValue method = map.value(kMethodKey);
    if (!method.isString())
        return std::nullopt;
    MethodCall call{method.toString(), map.value(kArgsKey)};
    return call;
}

QByteArray encodeReply(const QCborValue &value)
{
    // An undefined value would encode as one byte too, but "nothing" is null on the wire.
    return (value.isUndefined() ? QCborValue(nullptr) : value).toCbor();
}

QByteArray notImplemented()
{
    // No CBOR value encodes to zero bytes, so this cannot be mistaken for an answer.
    return {};
}

std::optional<MethodReply> decodeReply(const QByteArray &bytes)
{
    // Tested first, because decodeOne() would report empty input as an error.
    if (bytes.isEmpty())
        return MethodReply{false, QCborValue(nullptr)};
    const auto value = decodeOne(bytes);
    if (!value)
        return std::nullopt;
    return MethodReply{true, *value};
}

}  // namespace MethodCodec
}  // namespace toolkit
