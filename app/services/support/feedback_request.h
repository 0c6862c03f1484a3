#pragma once
// The pure parts of the feedback requests: the JSON body, the one-part multipart body of an
// image upload, the image's content type, the answer's success test and the diagnostics appendix.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace feedback_request {

// {"type", "content", "contact" (only when not empty), "appVersion", "platform"}.
QJsonObject body(const QString &type, const QString &content, const QString &contact);

// By the name's ending, in lower case: image/png, image/jpeg, image/gif, image/webp, else
// application/octet-stream.
QString contentTypeFor(const QString &fileName);

// The name as it may stand between the quotes of a part header: a double quote, CR and LF
// become %22, %0D and %0A, so a name can neither end the header nor add one.
QString headerSafeFileName(const QString &fileName);

// "----quorvelBoundary" + a random number below 2^32 + the time in microseconds.
QByteArray newBoundary();

// One part named "file" holding the bytes, opened and closed by the boundary.
QByteArray multipartBody(const QByteArray &boundary, const QString &fileName, const QByteArray &bytes);

// What an answer of the feedback endpoints says: the envelope (none when the body is not a JSON
// object), whether it passed (HTTP 200 and "status" the number 200 or "code" the text "20000"),
// and the envelope's message when it is a non-empty text.
struct Answer {
    std::optional<QJsonObject> envelope;
    bool ok = false;
    std::optional<QString> message;
};
Answer readAnswer(int httpStatus, const QByteArray &body);

// The HTML appendix of the diagnostics text; empty when the text is blank.
QString diagnosticsAppendix(const QString &diagnostics);

}  // namespace feedback_request
