/*
 * Passes a link on to the system's opener and waits until that call completes.
 */
#include "services/update/version_service.h"

#include "services/desktop/url_opener.h"

VersionService &VersionService::instance()
{
    static VersionService service;
    return service;
}

QCoro::Task<> VersionService::openDownload(QString url)
{
    co_await openExternalUrl(std::move(url));
}
