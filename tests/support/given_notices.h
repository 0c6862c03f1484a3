#pragma once
// Test-only: hands the notice service a list of notices (the unread ones by their flag) and makes
// the notice centre's own fetch of the full list fail, so that its lists stay as given.

#include "services/notices/notice_service.h"
#include "standin_backend_client.h"

#include <QJsonObject>
#include <QList>

namespace testsupport {

inline void giveNotices(const StandinBackend &backend, const QList<Notice> &all)
{
    QList<Notice> unread;
    for (const Notice &notice : all)
        if (!notice.read)
            unread.append(notice);
    NoticeService &service = NoticeService::instance();
    service.notices.setValue(unread);
    service.allNotices.setValue(all);
    backend.script(QStringLiteral("GET"), QStringLiteral("/api/quorvel/c/notices"),
                   QJsonObject{{"status", 500}, {"json", QJsonObject{}}});
}

}  // namespace testsupport
