// Feedback and its images: every feedback is kept in the request log; an image upload answers the
// path it was stored under.
#include "standin_server.h"

namespace standin {

// Accepts written feedback and feedback images, checking only the shape of each request. An
// incomplete one gets 400; an accepted image gets a path built from the server's serial, and its
// bytes are not written out here.
void registerFeedbackEndpoints(Server &server)
{
    server.route("POST", QStringLiteral("/api/quorvel/feedback"), [](const Incoming &request) {
        const QJsonObject body = request.json();
        if (body.value(QStringLiteral("type")).toString().isEmpty()
            || body.value(QStringLiteral("content")).toString().isEmpty())
            return Reply::fail(400, QStringLiteral("反馈内容不完整"));
        return Reply::ok();
    });
    server.route("POST", QStringLiteral("/api/quorvel/feedback/image"), [&server](const Incoming &request) {
        const QByteArray type = request.header("Content-Type");
        const int at = type.indexOf("boundary=");
        if (!type.startsWith("multipart/form-data") || at < 0)
            return Reply::fail(400, QStringLiteral("需要 multipart/form-data"));
        // The boundary is all that follows the 9 characters of "boundary=", so it must stand last
        // and unquoted. With boundary=abc the body opens with --abc and ends with --abc-- and a
        // line break.
        const QByteArray boundary = "--" + type.mid(at + 9);
        if (!request.body.startsWith(boundary) || !request.body.contains("name=\"file\"")
            || !request.body.endsWith(boundary + "--\r\n"))
            return Reply::fail(400, QStringLiteral("缺少图片"));
        return Reply::ok(QJsonObject{
            {QStringLiteral("url"), server.serial(QStringLiteral("/files/feedback/img-")) + QStringLiteral(".png")}});
    });
}

}  // namespace standin
