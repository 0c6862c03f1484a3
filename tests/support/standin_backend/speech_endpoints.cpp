// Speech: synthesis with real audio from espeak-ng's Mandarin voice (encoded as MP3 by lame), the
// recognition ticket, and the recognition socket. The socket's behaviour is chosen by the ticket,
// which tests can script through the ticket endpoint: "asr-<mode>-<n>" with the modes
//   final   partial texts as audio arrives, the final text after {"end":true}   (the default)
//   close   partial texts, then the socket is closed after the end frame, no final text
//   silent  never answers anything
//   error   an error frame after the first audio
//   drop    the connection breaks after the first audio
//   flood   a text message of 16 MB after the first audio (one partial text far too long)
// Any other ticket is refused by closing the socket at once.
#include "standin_server.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

namespace standin {

namespace {

const QStringList kPartials = {QStringLiteral("黑棋"), QStringLiteral("黑棋下一步"),
                               QStringLiteral("黑棋下一步怎么走")};
const QString kFinal = QStringLiteral("黑棋下一步怎么走？");
constexpr qint64 kBytesPerPartial = 6400;  // 0.2 s of 16 kHz 16-bit mono

Reply loginRequired()
{
    Reply reply;
    reply.status = 401;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), 401},
                                           {QStringLiteral("message"), QStringLiteral("未登录")}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

bool run(const QString &program, const QStringList &arguments, QString *error)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *error = program + QStringLiteral(" 未安装");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" 失败：") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// The text spoken by espeak-ng's Mandarin voice, as MP3 (WAV when lame is missing).
QByteArray synthesise(const QString &text, QString *error)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("speech.mp3"));
    if (!run(QStringLiteral("espeak-ng"),
             {QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("-w"), wav, QStringLiteral("--"), text},
             error))
        return {};
    QString lameError;
    const bool encoded = run(QStringLiteral("lame"),
                             {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"),
                              QStringLiteral("-b"), QStringLiteral("32"), wav, mp3},
                             &lameError);
    QFile file(encoded ? mp3 : wav);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    return file.readAll();
}

// One recognition connection.
class Recognition : public QObject {
public:
    Recognition(std::unique_ptr<QWebSocket> socket, QString mode) : socket_(std::move(socket)), mode_(std::move(mode))
    {
        QWebSocket *s = socket_.get();
        connect(s, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &pcm) { onAudio(pcm); });
        connect(s, &QWebSocket::textMessageReceived, this, [this](const QString &text) { onText(text); });
        connect(s, &QWebSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    void send(const QJsonObject &frame)
    {
        socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    void onAudio(const QByteArray &pcm)
    {
        const bool first = bytes_ == 0;
        bytes_ += pcm.size();
        if (first && mode_ == u"error") {
            send({{QStringLiteral("error"), QStringLiteral("识别服务繁忙，请稍后再试")}});
            return;
        }
        if (first && mode_ == u"drop") {
            socket_->abort();
            return;
        }
        if (first && mode_ == u"flood") {
            socket_->sendTextMessage(QStringLiteral("{\"text\":\"") + QString(16 * 1024 * 1024, QLatin1Char('a'))
                                     + QStringLiteral("\"}"));
            return;
        }
        if (mode_ != u"final" && mode_ != u"close")
            return;
        while (partials_ < kPartials.size() && bytes_ >= (partials_ + 1) * kBytesPerPartial)
            send({{QStringLiteral("text"), kPartials.at(partials_++)}});
    }

    void onText(const QString &text)
    {
        if (!QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("end")).toBool())
            return;
        // Nothing heard, nothing recognised.
        if (mode_ == u"final")
            send({{QStringLiteral("text"), bytes_ > 0 ? kFinal : QString()}, {QStringLiteral("final"), true}});
        else if (mode_ == u"close")
            socket_->close();
    }

    std::unique_ptr<QWebSocket> socket_;
    QString mode_;
    qint64 bytes_ = 0;
    qsizetype partials_ = 0;
};

}  // namespace

void registerSpeechEndpoints(Server &server)
{
    server.route("POST", QStringLiteral("/api/quorvel/c/v2/ai/tts"), [&server](const Incoming &request) {
        if (!server.caller(request))
            return loginRequired();
        const QJsonObject body = request.json();
        const QString text = body.value(QStringLiteral("text")).toString().trimmed();
        if (text.isEmpty() || body.value(QStringLiteral("speaker")).toString().isEmpty())
            return Reply::fail(400, QStringLiteral("text 和 speaker 不能为空"));
        QString error;
        const QByteArray audio = synthesise(text, &error);
        if (audio.isEmpty())
            return Reply::fail(500, QStringLiteral("语音合成失败：") + error);
        return Reply::ok(QJsonObject{{QStringLiteral("audio"), QString::fromLatin1(audio.toBase64())}});
    });

    server.route("POST", QStringLiteral("/api/quorvel/c/ai/asr/ticket"), [&server](const Incoming &request) {
        if (!server.caller(request))
            return loginRequired();
        return Reply::ok(QJsonObject{{QStringLiteral("ticket"), server.serial(QStringLiteral("asr-final-"))}});
    });

    server.webSocket(QStringLiteral("/api/websocket/asr"), [](std::unique_ptr<QWebSocket> socket) {
        const QString ticket = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"));
        const QString mode = ticket.section(QLatin1Char('-'), 1, 1);
        static const QStringList kModes = {QStringLiteral("final"), QStringLiteral("close"), QStringLiteral("silent"),
                                           QStringLiteral("error"), QStringLiteral("drop"),  QStringLiteral("flood")};
        if (!ticket.startsWith(QLatin1String("asr-")) || !kModes.contains(mode)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("bad ticket"));
            return;
        }
        new Recognition(std::move(socket), mode);
    });
}

}  // namespace standin
