/*
 * Posts one text and voice to the backend as JSON and returns the audio that readSynthesisReply()
 * finds in the answer. Failures of the transport and of the reply are translated into the
 * exceptions callers tell apart.
 */
#include "services/speech/speech_synthesis.h"

#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/speech/speech_synthesis_reply.h"
#include "services/speech/tts_service.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

QCoro::Task<QByteArray> requestSynthesis(QString text, QString voiceId)
{
    QJsonObject body;
    body.insert(QStringLiteral("text"), text);
    body.insert(QStringLiteral("speaker"), voiceId);
    backend::Limits limits;
    limits.connect = 15s;
    limits.head = 60s;
    limits.idle = 30s;
    // A server trickling under the idle limit ends here too: reading aloud never waits for ever.
    limits.whole = 120s;
    backend::Request request =
        backend::Request::postJson(QStringLiteral("/api/quorvel/c/v2/ai/tts"), QJsonDocument(body), limits);
    // Base64 spends four characters on three bytes, so 16 MiB of body carry at most about 12 MiB
    // of audio.
    request.maxBody = 16 * 1024 * 1024;  // a piece's audio, base64 in JSON
    backend::Response response;
    try {
        response = co_await backend::send(std::move(request));
    } catch (const backend::TransportError &error) {
        // Only a timeout while waiting for the response head gets the retry text; a timeout in
        // another phase falls through to the rethrow below and stays a TransportError.
        if (error.kind() == backend::TransportError::Kind::timeout
            && error.phase() == backend::TransportError::Phase::head)
            throw TtsException(QStringLiteral("语音合成超时，请重试"));
        if (error.kind() == backend::TransportError::Kind::socket)
            throw TtsException(QStringLiteral("网络错误：") + error.message());
        throw;
    }
    const SynthesisReply reply = readSynthesisReply(response.status, response.text());
    switch (reply.kind) {
    case SynthesisReply::Kind::audio:
        co_return reply.audio;
    case SynthesisReply::Kind::loginRequired:
        throw AuthRequiredException();
    case SynthesisReply::Kind::failure:
        // Leaves the switch for the throw at the end, which carries the reply's message.
        break;
    }
    throw TtsException(reply.message);
}
