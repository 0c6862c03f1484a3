// The notices: the published list with each device's read marks.
#include "standin_server.h"

namespace standin {

// Serves the notice list and records which notices a device has read. The POST fills a set in
// server.readNotices under the deviceId, and the GET looks it up there, so a notice marked read
// drops out of that device's next list unless includeRead is true.
void registerNoticeEndpoints(Server &server)
{
    const QString prefix = QStringLiteral("/api/quorvel/c/notices");
    server.route("GET", prefix, [&server](const Incoming &request) {
        if (request.query.queryItemValue(QStringLiteral("platform")).isEmpty())
            return Reply::fail(400, QStringLiteral("缺少 platform"));
        const QSet<int> read = server.readNotices.value(request.query.queryItemValue(QStringLiteral("deviceId")));
        const bool includeRead = request.query.queryItemValue(QStringLiteral("includeRead")) == QLatin1String("true");
        QJsonArray rows;
        // Taken by value: the read mark belongs to one device and must not end up in the shared
        // list.
        for (QJsonObject notice : server.notices) {
            const bool isRead = read.contains(notice.value(QStringLiteral("id")).toInt());
            if (isRead && !includeRead)
                continue;
            notice.insert(QStringLiteral("read"), isRead);
            rows.append(notice);
        }
        return Reply::ok(QJsonObject{{QStringLiteral("rows"), rows}});
    });
    server.route("POST", prefix + QStringLiteral("/*"), [&server, prefix](const Incoming &request) {
        const QStringList parts = request.rest(prefix + QLatin1Char('/')).split(QLatin1Char('/'));
        if (parts.size() != 2 || parts[1] != QLatin1String("read"))
            return Reply::fail(404, QStringLiteral("没有这个接口"));
        // operator[] creates the set on a device's first mark; repeating a mark changes nothing.
        server.readNotices[request.query.queryItemValue(QStringLiteral("deviceId"))].insert(parts[0].toInt());
        return Reply::ok();
    });
}

}  // namespace standin
