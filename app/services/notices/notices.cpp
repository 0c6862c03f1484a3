/*
 * Turns backend JSON and the stored banner file into plain values and decides from them, with no
 * I/O and no shared state. Answers are read strictly at the outer levels and leniently per notice:
 * a wrong envelope gives none, while a bad row is just left out. The banner choice joins both
 * halves by looking up a notice's numeric id as text in the store.
 */
#include "services/notices/notices.h"

#include "services/backend/json_text.h"
#include "services/records/cloud_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

std::optional<Notice> Notice::fromJson(const QJsonObject &json)
{
    const std::optional<int> id = jsonWhole<int>(json.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    Notice notice;
    notice.id = *id;
    // An absent value takes the fallback; other values are converted to text instead of costing
    // the whole notice.
    auto text = [&](const char *key, const QString &fallback) {
        const QJsonValue value = json.value(QLatin1String(key));
        return jsonIsNone(value) ? fallback : jsonTextForm(value);
    };
    notice.title = text("title", QString());
    notice.content = text("content", QString());
    notice.type = text("type", QStringLiteral("system"));
    // Only a JSON true counts; 1 or "true" leaves the flag false.
    notice.showInBanner = json.value(QLatin1String("showInBanner")) == QJsonValue(true);
    notice.read = json.value(QLatin1String("read")) == QJsonValue(true);
    const QJsonValue link = json.value(QLatin1String("link"));
    if (link.isString() && !link.toString().isEmpty())
        notice.link = link.toString();
    const QJsonValue time = json.value(QLatin1String("time"));
    // A time that doesn't parse leaves the field empty and keeps the notice.
    if (!jsonIsNone(time))
        if (const std::optional<QDateTime> parsed = parseRecordTime(jsonTextForm(time)))
            notice.time = parsed->toLocalTime();
    return notice;
}

std::optional<QList<Notice>> noticesFromAnswer(int httpStatus, const QByteArray &body)
{
    if (httpStatus != 200)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    const QJsonValue rows = data.toObject().value(QLatin1String("rows"));
    QList<Notice> notices;
    // An absent "rows" means no notices, so the result is an empty list. A null "rows" is not
    // undefined, so it fails the array test below and gives none.
    if (rows.isUndefined())
        return notices;
    if (!rows.isArray())
        return std::nullopt;
    for (const QJsonValue &row : rows.toArray())
        if (row.isObject())
            if (std::optional<Notice> notice = Notice::fromJson(row.toObject()))
                notices.append(*notice);
    return notices;
}

int BannerStore::showsOf(const QString &id) const
{
    for (const auto &[key, count] : shows)
        if (key == id)
            return count;
    return 0;
}

// Keeps one entry per id, which showsOf() relies on because it stops at the first match.
void BannerStore::addShow(const QString &id)
{
    for (auto &[key, count] : shows)
        if (key == id) {
            ++count;
            return;
        }
    shows.append({id, 1});
}

void BannerStore::addHandled(const QString &id)
{
    if (!handled.contains(id))
        handled.append(id);
}

BannerStore BannerStore::parse(const QByteArray &content)
{
    BannerStore store;
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (!document.isObject())
        return store;
    const QJsonObject root = document.object();
    const QJsonValue shows = root.value(QLatin1String("shows"));
    const QJsonValue handled = root.value(QLatin1String("handled"));
    QJsonObject counts;
    // The older form is assumed only when "handled" is absent too. So {"12": 3} reads as notice 12
    // shown 3 times, while a file with "handled" but no usable "shows" gives no counts.
    if (shows.isObject())
        counts = shows.toObject();
    else if (handled.isUndefined())
        counts = root;  // the older form: the whole object maps ids to counts
    // QJsonObject iterates in key order, not file order: with keys "10", "11" and "12" and an
    // unreadable count at "11", only "10" is kept. The handled ids are still read afterwards.
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const std::optional<int> count = jsonWhole<int>(it.value());
        if (!count)
            break;  // a count that is not a number ends the reading; what came before stays
        store.shows.append({it.key(), *count});
    }
    // Going through addHandled() drops ids repeated in the file.
    if (handled.isArray())
        for (const QJsonValue &id : handled.toArray())
            store.addHandled(jsonTextForm(id));
    return store;
}

QByteArray BannerStore::content() const
{
    QJsonObject counts;
    for (const auto &[id, count] : shows)
        counts.insert(id, count);
    // QJsonObject sorts its keys; the handled ids keep their order in the array.
    return QJsonDocument(QJsonObject{{QStringLiteral("shows"), counts},
                                     {QStringLiteral("handled"), QJsonArray::fromStringList(handled)}})
        .toJson(QJsonDocument::Compact);
}

// List order decides between eligible notices, so the backend's order sets the priority. A count
// of 4 still qualifies, 5 doesn't.
std::optional<Notice> chooseBannerNotice(const QList<Notice> &notices, const BannerStore &store)
{
    for (const Notice &notice : notices) {
        const QString id = QString::number(notice.id);
        if (notice.showInBanner && !store.handled.contains(id) && store.showsOf(id) < kBannerShowLimit)
            return notice;
    }
    return std::nullopt;
}

// The limit is inclusive: 59,999 ms after the last start is too early, 60,000 ms is due.
bool shouldRefresh(const std::optional<QDateTime> &lastRefresh, const QDateTime &now)
{
    return !lastRefresh || lastRefresh->msecsTo(now) >= 60'000;
}

// For a notice in both lists the full list's copy is used. Unread ids 7, 5 and full ids 5, 3 give
// 7, 5, 3.
QList<Notice> mergedNotices(const QList<Notice> &unread, const QList<Notice> &all)
{
    if (all.isEmpty())
        return unread;
    QSet<int> known;
    for (const Notice &notice : all)
        known.insert(notice.id);
    QList<Notice> merged;
    for (const Notice &notice : unread)
        if (!known.contains(notice.id))
            merged.append(notice);
    merged.append(all);
    return merged;
}
