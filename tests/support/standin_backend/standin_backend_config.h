#pragma once
// The config.json that points the application at a stand-in backend at `baseUrl`: its requests
// and its update feed alike.

#include <QJsonObject>
#include <QString>

inline QJsonObject standinConfig(const QString &baseUrl)
{
    return QJsonObject{{QStringLiteral("backend_url"), baseUrl},
                       {QStringLiteral("update_feed_url"),
                        baseUrl + QStringLiteral("/api/quorvel/version/appcast.xml?platform=macos")}};
}
