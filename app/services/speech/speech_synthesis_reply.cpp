/*
 * Sorts the answer to a synthesis request into audio, login required or failure with a message.
 * The checks run from the outside in: HTTP status, JSON, the envelope's own status, then the audio
 * field, and the first that fails decides. A malformed body becomes a failure reply, not an
 * exception.
 */
#include "services/speech/speech_synthesis_reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

SynthesisReply failure(QString message)
{
    return SynthesisReply{SynthesisReply::Kind::failure, {}, std::move(message)};
}

// A number, null or missing field gives an empty string, which the callers treat as absent.
QString nonEmptyText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

}  // namespace

SynthesisReply readSynthesisReply(int httpStatus, const QString &body)
{
    if (httpStatus == 401)
        return SynthesisReply{SynthesisReply::Kind::loginRequired, {}, {}};
    if (httpStatus != 200)
        return failure(QStringLiteral("语音服务 HTTP ") + QString::number(httpStatus) + QStringLiteral("：") + body);

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    // A parse error leaves a null document, so this one test covers broken JSON as well as a
    // top-level array.
    if (!document.isObject())
        return failure(QStringLiteral("语音服务返回的内容无法识别"));
    const QJsonObject envelope = document.object();
    const QJsonValue status = envelope.value(QStringLiteral("status"));
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    // Either mark is enough, but the types count: the number 200 in "status" or the string "20000"
    // in "code".
    const bool ok = (status.isDouble() && status.toDouble() == 200)
                    || (code.isString() && code.toString() == QStringLiteral("20000"));
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    if (!ok) {
        // An HTTP 200 can still carry 401 in the envelope; it is treated like the HTTP status 401.
        if (status.isDouble() && status.toDouble() == 401)
            return SynthesisReply{SynthesisReply::Kind::loginRequired, {}, {}};
        QString message;
        // The message inside "data" wins over the envelope's; a fixed text stands in when both are
        // empty.
        if (data.isObject())
            message = nonEmptyText(data.toObject().value(QStringLiteral("message")));
        if (message.isEmpty())
            message = nonEmptyText(envelope.value(QStringLiteral("message")));
        return failure(message.isEmpty() ? QStringLiteral("语音合成失败，请稍后再试") : message);
    }

    // toObject() on anything but an object gives an empty one, so missing "data" ends as the
    // empty-audio failure.
    const QString audio = nonEmptyText(data.toObject().value(QStringLiteral("audio")));
    if (audio.isEmpty())
        return failure(QStringLiteral("语音服务返回空音频"));
    // Bytes outside the base64 alphabet (any non-ASCII letter among them) abort the decoding.
    auto decoded = QByteArray::fromBase64Encoding(audio.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return failure(QStringLiteral("语音服务返回的音频无法解码"));
    return SynthesisReply{SynthesisReply::Kind::audio, *std::move(decoded), {}};
}
