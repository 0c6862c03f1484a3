#pragma once
// The backend's notices as values, and the pure rules around them: reading an answer, the banner
// store's file, which notice goes on the banner, the refresh throttle and the notice centre's list.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct Notice {
    int id = 0;
    QString title;
    QString content;
    QString type = QStringLiteral("system");  // "system", "ad", "activity", ...
    bool showInBanner = false;
    std::optional<QString> link;    // never empty
    std::optional<QDateTime> time;  // local time
    bool read = false;

    Notice asRead() const
    {
        Notice copy = *this;
        copy.read = true;
        return copy;
    }

    // None when "id" is not a number.
    static std::optional<Notice> fromJson(const QJsonObject &json);

    friend bool operator==(const Notice &, const Notice &) = default;
};

// The notices of a notice answer: none unless HTTP 200 with a "data" object whose "rows" is an
// array or absent. Elements that are not objects or have no numeric id are skipped.
std::optional<QList<Notice>> noticesFromAnswer(int httpStatus, const QByteArray &body);

// "notice_banner_shows": how often each notice (id as text) reached the banner, and the ids the
// user dealt with, in the order they were handled.
struct BannerStore {
    QList<std::pair<QString, int>> shows;
    QStringList handled;

    int showsOf(const QString &id) const;
    void addShow(const QString &id);
    void addHandled(const QString &id);

    // The file's content; also reads the older form (a plain map of show counts). What was read
    // before a malformed value stays; a file that is not a JSON object gives an empty store.
    static BannerStore parse(const QByteArray &content);
    // {"shows": {...}, "handled": [...]}, compact UTF-8.
    QByteArray content() const;
};

inline constexpr int kBannerShowLimit = 5;

// The first notice that may go on the banner, is not handled and was shown fewer than 5 times.
std::optional<Notice> chooseBannerNotice(const QList<Notice> &notices, const BannerStore &store);

// A refresh is due when none ran yet or the last began at least 60 s before now.
bool shouldRefresh(const std::optional<QDateTime> &lastRefresh, const QDateTime &now);

// The notice centre's list: the unread notices missing from the full list, then the full list.
QList<Notice> mergedNotices(const QList<Notice> &unread, const QList<Notice> &all);
