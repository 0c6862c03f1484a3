#pragma once
// The update feed: an RSS "appcast" whose items announce versions. Only what the application
// shows is read: the version, the build, the title and the page to download from.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct AppcastItem {
    QString title;
    QString version;       // the shown version ("1.3.0"); empty when the item names none
    int build = 0;         // the build number; 0 when the item names none
    QString downloadPage;  // the item's page (never a file to run); empty for none
};

// The items in feed order; throws std::runtime_error on XML that does not parse.
std::vector<AppcastItem> parseAppcast(const QByteArray &xml);

// The newest item that is newer than the running version (by build when both sides have one,
// else by version), or none.
std::optional<AppcastItem> newerRelease(const std::vector<AppcastItem> &items, const QString &runningVersion,
                                        int runningBuild);
