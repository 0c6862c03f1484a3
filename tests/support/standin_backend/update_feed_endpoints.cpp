// The update feed: an appcast whose one release is the version this build runs (so a check finds
// nothing newer). Tests script a newer feed on the same path.
#include "standin_server.h"

namespace standin {

QByteArray appcastFeed(const QString &version, int build, const QString &page)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
                          "<channel><title>Quorvel</title>\n"
                          "<item><title>%1</title><link>%3</link>"
                          "<sparkle:shortVersionString>%1</sparkle:shortVersionString>"
                          "<sparkle:version>%2</sparkle:version></item>\n"
                          "</channel></rss>\n")
        .arg(version.toHtmlEscaped())
        .arg(build)
        .arg(page.toHtmlEscaped())
        .toUtf8();
}

void registerUpdateFeedEndpoints(Server &server)
{
    server.route("GET", QStringLiteral("/api/quorvel/version/appcast.xml"), [](const Incoming &) {
        Reply reply;
        reply.contentType = "application/xml";
        reply.body = appcastFeed(QStringLiteral("1.2.2"), 132, QStringLiteral("https://www.quorvel.invalid/download"));
        return reply;
    });
}

}  // namespace standin
