/*
 * Sends chat messages to the backend and collects the streamed answer. Each public request method
 * loads the configuration, has llm_texts build the wording, and ends in stream(), the single place
 * that talks to the network; one-question methods pass through oneShot(), which adds the system
 * prompt. stream() opens the response, sorts out the status, then reads line by line, passing
 * pieces to the callback while it gathers the whole answer. Transport failures are reworded at
 * each await by rethrowTransport().
 */
#include "services/llm/llm_service.h"

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/config/app_config.h"

#include <QDate>
#include <QStringDecoder>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QString streamPath = QStringLiteral("/api/quorvel/c/ai/chat/stream");

// Lines never split a UTF-8 sequence, so each is decoded alone; bytes that are not UTF-8 fail.
QString strictUtf8(const QByteArray &bytes)
{
    // Stateless, so no bytes are carried from one call to the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; assigning it to a QString does the decoding, so hasError()
    // is meaningful only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw backend::InvalidTextError();
    return text;
}

// The request layer's failures in this client's words; others pass unchanged.
[[noreturn]] void rethrowTransport(const backend::TransportError &error)
{
    using Kind = backend::TransportError::Kind;
    using Phase = backend::TransportError::Phase;
    // Only socket failures and the head and idle timeouts get a text of their own. A timeout in
    // another phase reaches the caller as a TransportError.
    if (error.kind() == Kind::socket)
        throw LlmException(llm_texts::networkErrorText(error.message()));
    if (error.kind() == Kind::timeout && error.phase() == Phase::head)
        throw LlmException(llm_texts::headTimeoutText());
    if (error.kind() == Kind::timeout && error.phase() == Phase::idle)
        throw LlmException(llm_texts::streamStalledText());
    throw error;
}

}  // namespace

QString LlmService::listenerName()
{
    const AuthService &auth = AuthService::instance();
    // The current date goes in because the form of address can depend on the user's age today.
    return llm_texts::listenerName(auth.nickname(), auth.birthday(), QDate::currentDate());
}

QCoro::Task<QString> LlmService::chatStream(QString boardContext, std::optional<QString> brief, QList<ChatTurn> history,
                                            LlmDelta onDelta, std::optional<QString> toolContext)
{
    co_await AppConfig::load();
    // The name is read after the load has finished, so it reflects the account at the moment the
    // prompt is built.
    const QJsonArray messages = llm_texts::chatMessages(listenerName(), boardContext, brief, history, toolContext);
    co_return co_await stream(messages, llm_texts::chatMaxTokens, std::move(onDelta));
}

QCoro::Task<QString> LlmService::commentMove(llm_texts::CommentMoveArgs args, LlmDelta onDelta)
{
    co_await AppConfig::load();
    const QString prompt = llm_texts::commentMovePrompt(listenerName(), args);
    co_return co_await oneShot(prompt, std::move(onDelta));
}

QCoro::Task<QString> LlmService::explainEval(std::optional<QString> facts, LlmDelta onDelta, double blackLead,
                                             double blackWinratePct)
{
    co_await AppConfig::load();
    const QString prompt = llm_texts::explainEvalPrompt(facts, blackLead, blackWinratePct);
    co_return co_await oneShot(prompt, std::move(onDelta));
}

QCoro::Task<QString> LlmService::explainSuggestion(llm_texts::ExplainSuggestionArgs args, LlmDelta onDelta)
{
    co_await AppConfig::load();
    const QString prompt = llm_texts::explainSuggestionPrompt(args);
    co_return co_await oneShot(prompt, std::move(onDelta));
}

QCoro::Task<QString> LlmService::explainSuggestionsIntro(QString facts, bool blackToMove,
                                                         QList<llm_texts::IntroItem> items, LlmDelta onDelta)
{
    co_await AppConfig::load();
    const QString prompt = llm_texts::explainSuggestionsIntroPrompt(listenerName(), facts, blackToMove, items);
    co_return co_await oneShot(prompt, std::move(onDelta));
}

QCoro::Task<QString> LlmService::oneShot(QString prompt, LlmDelta onDelta)
{
    // The name is used in the system message here, so even prompts that do not mention the
    // listener, such as explainEval(), carry it.
    const QJsonArray messages = llm_texts::oneShotMessages(listenerName(), prompt);
    co_return co_await stream(messages, llm_texts::oneShotMaxTokens, std::move(onDelta));
}

QCoro::Task<QString> LlmService::stream(QJsonArray messages, int maxTokens, LlmDelta onDelta)
{
    backend::Request request;
    request.method = "POST";
    request.path = streamPath;
    request.body = llm_texts::requestBody(messages, maxTokens);
    request.contentType = "application/json";
    request.headers.append(std::make_pair(QByteArray("Accept"), QByteArray("text/event-stream")));
    request.limits.connect = 15s;
    request.limits.head = 120s;
    request.limits.idle = 45s;
    // An answer that keeps streaming ends here; far beyond any answer of maxTokens.
    request.limits.whole = 600s;
    // 4194304 bytes, counted on the raw body; the answer's own length is limited separately in the
    // loop.
    request.maxBody = 4 * 1024 * 1024;

    // Declared outside the try block because the loop below needs it. As rethrowTransport() never
    // returns, execution gets past the handler only with an opened response.
    std::unique_ptr<backend::ResponseStream> response;
    try {
        response = co_await backend::ResponseStream::open(std::move(request));
    } catch (const backend::TransportError &error) {
        rethrowTransport(error);
    }

    // Must precede the general status test, which would turn a 401 into an LlmException.
    if (response->status() == 401)
        throw AuthRequiredException();
    if (response->status() != 200) {
        QByteArray body;
        try {
            // An error response is read whole, not by lines, because its body becomes part of the
            // message. If it is not UTF-8, InvalidTextError is thrown in place of the status text.
            body = co_await response->readAll();
        } catch (const backend::TransportError &error) {
            rethrowTransport(error);
        }
        throw LlmException(llm_texts::statusErrorText(response->status(), strictUtf8(body)));
    }

    QString answer;
    for (;;) {
        std::optional<QByteArray> line;
        try {
            line = co_await response->nextLine();
        } catch (const backend::TransportError &error) {
            rethrowTransport(error);
        }
        // The end of the body also ends the answer, with or without a "done" line before it.
        if (!line)
            break;
        const llm_texts::StreamLine parsed = llm_texts::parseStreamLine(strictUtf8(*line));
        using Kind = llm_texts::StreamLine::Kind;
        if (parsed.kind == Kind::error) {
            // Nothing after an error or "done" line is wanted, so the rest of the response is
            // dropped.
            response->abort();
            throw LlmException(parsed.text);
        }
        if (parsed.kind == Kind::done) {
            response->abort();
            break;
        }
        if (parsed.kind == Kind::delta) {
            // Tested before appending, so the answer never exceeds the limit and the piece that
            // would cross it is not handed out. With 5 characters left, a piece of 5 still fits
            // and one of 6 stops the stream.
            if (answer.size() + parsed.text.size() > llm_texts::maxAnswerChars) {
                response->abort();
                throw LlmException(llm_texts::answerTooLongText());
            }
            answer += parsed.text;
            // The callback may be empty. It gets the pieces untrimmed, so their concatenation can
            // differ from the returned text in leading and trailing blanks.
            if (onDelta)
                onDelta(parsed.text);
        }
    }
    co_return answer.trimmed();
}
