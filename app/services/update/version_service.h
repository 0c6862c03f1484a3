#pragma once
// Hands the download page of a new version (or any outside link the application cannot show
// itself) to the system's opener.

#include <QCoro/QCoroTask>
#include <QString>

class VersionService {
public:
    static VersionService &instance();

    // Completes after the opener ran; the outcome is not reported.
    QCoro::Task<> openDownload(QString url);

private:
    VersionService() = default;
};
