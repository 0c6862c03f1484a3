/*
 * Builds what the feedback requests send and judges what comes back, without any network access or
 * kept state. For an upload, one newBoundary() result must go both into the request's content type
 * and into multipartBody(), or the server cannot find the part. readAnswer() serves both the text
 * and the image request, whose callers supply their own failure text when it finds no message.
 */
#include "services/support/feedback_request.h"

#include "services/config/app_version.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <chrono>

namespace feedback_request {

QJsonObject body(const QString &type, const QString &content, const QString &contact)
{
    QJsonObject json{{QStringLiteral("type"), type}, {QStringLiteral("content"), content}};
    if (!contact.isEmpty())
        json.insert(QStringLiteral("contact"), contact);
    json.insert(QStringLiteral("appVersion"), QString::fromLatin1(app_version::kVersionWithBuild));
    json.insert(QStringLiteral("platform"), QString::fromLatin1(app_version::kPlatform));
    return json;
}

QString contentTypeFor(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (name.endsWith(QLatin1String(".gif")))
        return QStringLiteral("image/gif");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("application/octet-stream");
}

QString headerSafeFileName(const QString &fileName)
{
    // A name such as a"b.png becomes a%22b.png. A percent sign already in the name stays as it is.
    QString safe = fileName;
    safe.replace(QLatin1Char('"'), QLatin1String("%22"));
    safe.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    safe.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return safe;
}

QByteArray newBoundary()
{
    // The boundary must not occur inside the image's bytes. multipartBody() does not search for
    // it, so this rests on the random number together with the clock.
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    const quint32 number = random.generate();
    return "----quorvelBoundary" + QByteArray::number(number)
           + QByteArray::number(qint64(std::chrono::duration_cast<
                                           std::chrono::microseconds>(std::chrono::system_clock::now()
                                                                          .time_since_epoch())
                                           .count()));
}

QByteArray multipartBody(const QByteArray &boundary, const QString &fileName, const QByteArray &bytes)
{
    QByteArray body;
    // These two dashes come on top of the four that the boundary itself begins with; the content
    // type header names it without them.
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + headerSafeFileName(fileName).toUtf8() + "\"\r\n";
    // The empty line ends the part's headers; the bytes after it are the file, unchanged.
    body += "Content-Type: " + contentTypeFor(fileName).toUtf8() + "\r\n\r\n";
    body += bytes;
    // The line break before the boundary belongs to the delimiter, not to the file, and the two
    // dashes after it mark the end of the body.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

Answer readAnswer(int httpStatus, const QByteArray &body)
{
    Answer answer;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A page of HTML sent with HTTP 200 ends here as not ok, without envelope or message.
    if (!document.isObject())
        return answer;
    const QJsonObject envelope = document.object();
    answer.envelope = envelope;
    const QJsonValue status = envelope.value(QLatin1String("status"));
    // The types count: {"status":200} and {"code":"20000"} pass, {"status":"200"} and
    // {"code":20000} do not. ok is set only after the envelope, so a caller that sees ok may read
    // the envelope without a check.
    answer.ok = httpStatus == 200
                && ((status.isDouble() && status.toDouble() == 200)
                    || envelope.value(QLatin1String("code")) == QJsonValue(QStringLiteral("20000")));
    const QJsonValue message = envelope.value(QLatin1String("message"));
    if (message.isString() && !message.toString().isEmpty())
        answer.message = message.toString();
    return answer;
}

QString diagnosticsAppendix(const QString &diagnostics)
{
    if (diagnostics.trimmed().isEmpty())
        return {};
    QString escaped = diagnostics;
    // The ampersand goes first; done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;". Quotes can stay, as the text lands between tags and not in an attribute.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return QStringLiteral("\n<hr/>\n<p><b>诊断信息（用户已同意附带）</b></p>\n"
                          "<pre style=\"white-space:pre-wrap;word-break:break-all;font-size:12px;background:#f6f6f6;padding:8px\">")
           + escaped + QStringLiteral("</pre>");
}

}  // namespace feedback_request
