// The cloud game records: each account's records with ids, share tokens and the 90-day statistics.
// A missing or unknown token answers 401.
#include "standin_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QStringList>

#include <memory>

namespace standin {

namespace {

// Keeps game records in memory and serves saving, sharing, listing, statistics, detail and
// deletion over them. The handlers share one Games, so a record saved by POST shows up in the next
// GET. Each handler first resolves the caller, answering 401 without one, and then works only on
// records whose ownerId is the caller's. A foreign id gets the same 404 as a missing one, except
// in a save, where it leads to a new record.
struct Games {
    QMap<qint64, QJsonObject> records;  // id -> record (with "ownerId", "createdAt")
    // Starts above 0, which is what an unreadable id in a path parses to, so such a path matches
    // no record.
    qint64 nextId = 5001;
};

Reply unauthorized()
{
    return Reply::fail(401, QStringLiteral("登录已过期，请重新登录"));
}

// The record as the list shows it: without its SGF and owner.
QJsonObject summary(QJsonObject record)
{
    // The parameter is a copy, so the stored record keeps its SGF for the detail request.
    record.remove(QStringLiteral("sgf"));
    record.remove(QStringLiteral("ownerId"));
    return record;
}

}  // namespace

void registerGameEndpoints(Server &server)
{
    // The handlers outlive this call; each holds its own copy of the pointer, which keeps the
    // records alive.
    auto games = std::make_shared<Games>();
    const QString prefix = QStringLiteral("/api/quorvel/c/games");

    server.route("POST", prefix + QLatin1Char('*'), [&server, games, prefix](const Incoming &request) {
        const Account *account = server.caller(request);
        if (!account)
            return unauthorized();
        if (request.path == prefix) {
            const QJsonObject sent = request.json();
            const qint64 given = sent.value(QStringLiteral("id")).toInteger(0);
            // contains() has to come before operator[], which would insert an empty record into
            // the QMap for an unknown id. When the id is absent, unknown or another account's,
            // this is false and the game is saved as a new one.
            const bool update =
                given > 0 && games->records.contains(given)
                && games->records[given].value(QStringLiteral("ownerId")).toInteger() == account->userId;
            const qint64 id = update ? given : games->nextId++;
            // An update (a finished game shown again, a review summary) brings only some fields:
            // they go over the stored record, whose SGF, result and creation time stay.
            QJsonObject record =
                update
                    ? games->records[id]
                    : QJsonObject{{QStringLiteral("ownerId"), account->userId},
                                  {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                  {QStringLiteral("visibility"), QStringLiteral("private")}};
            // What the server keeps for itself is never taken from the body.
            const QStringList own{QStringLiteral("ownerId"), QStringLiteral("createdAt"), QStringLiteral("visibility"),
                                  QStringLiteral("shareToken"), QStringLiteral("note")};
            for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
                if (!own.contains(it.key()))
                    record.insert(it.key(), it.value());
            // Written after the loop because the body's own id is copied there too and would
            // otherwise replace the assigned one in a new record.
            record.insert(QStringLiteral("id"), id);
            games->records.insert(id, record);
            return Reply::ok(QJsonObject{{QStringLiteral("id"), id}});
        }
        // .../<id>/visibility?visibility=..&note=..
        const QStringList parts = request.rest(prefix + QLatin1Char('/')).split(QLatin1Char('/'));
        // For .../5001/visibility the parts are 5001 and visibility. value() gives an empty string
        // past the end, so a shorter path ends in the 404.
        const qint64 id = parts.value(0).toLongLong();
        if (parts.value(1) != QLatin1String("visibility") || !games->records.contains(id)
            || games->records[id].value(QStringLiteral("ownerId")).toInteger() != account->userId)
            return Reply::fail(404, QStringLiteral("棋谱不存在"));
        QJsonObject &record = games->records[id];
        const QString visibility = request.query.queryItemValue(QStringLiteral("visibility"));
        record.insert(QStringLiteral("visibility"), visibility);
        record.insert(QStringLiteral("note"), request.query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded)
                                                  .replace(QLatin1Char('+'), QLatin1Char(' ')));
        // The token is made once, on the first visibility request; later changes return the same
        // one, so a game already shared keeps its token.
        if (!record.contains(QStringLiteral("shareToken")))
            record.insert(QStringLiteral("shareToken"), server.serial(QStringLiteral("share-")));
        return Reply::ok(QJsonObject{{QStringLiteral("shareToken"), record.value(QStringLiteral("shareToken"))}});
    });

    server.route("GET", prefix + QLatin1Char('*'), [&server, games, prefix](const Incoming &request) {
        const Account *account = server.caller(request);
        if (!account)
            return unauthorized();
        QList<QJsonObject> mine;  // newest first
        // Ids grow with each new record and QMap sorts by key, so walking backwards gives the
        // newest first. The step back comes before the read because constEnd() points past the
        // last record.
        for (auto it = games->records.constEnd(); it != games->records.constBegin();) {
            --it;
            if (it->value(QStringLiteral("ownerId")).toInteger() == account->userId)
                mine.append(*it);
        }
        if (request.path == prefix) {
            const int page = request.query.queryItemValue(QStringLiteral("pageNumber")).toInt();
            // At least 1, since a missing or unreadable size parses as 0 and the page count below
            // divides by it.
            const int size = qMax(1, request.query.queryItemValue(QStringLiteral("pageSize")).toInt());
            QJsonArray content;
            // Pages count from 0: with 23 records and a size of 10, page 2 covers indexes 20 to 22
            // and page 3 is empty.
            for (int i = page * size; i < qMin<int>(mine.size(), (page + 1) * size); ++i)
                content.append(summary(mine[i]));
            // Rounds up: 23 records at 10 a page give (23 + 9) / 10 = 3. An empty list still
            // reports one page.
            const int pages = qMax(1, int((mine.size() + size - 1) / size));
            return Reply::ok(QJsonObject{{QStringLiteral("content"), content},
                                         {QStringLiteral("totalPages"), pages},
                                         {QStringLiteral("pageNumber"), page}});
        }
        if (request.path == prefix + QStringLiteral("/stats")) {
            QMap<QString, QJsonObject> days;
            int wins = 0;
            for (const QJsonObject &record : mine) {
                // The first ten characters of the ISO time are the UTC date, such as 2026-03-05.
                // As map keys they sort by calendar, so the series runs from the oldest day to the
                // newest; a day without games has no entry.
                const QString day = record.value(QStringLiteral("createdAt")).toString().left(10);
                QJsonObject entry = days.value(day, QJsonObject{{QStringLiteral("date"), day},
                                                                {QStringLiteral("games"), 0},
                                                                {QStringLiteral("wins"), 0}});
                const bool won = record.value(QStringLiteral("humanWon")).toBool();
                entry.insert(QStringLiteral("games"), entry.value(QStringLiteral("games")).toInt() + 1);
                entry.insert(QStringLiteral("wins"), entry.value(QStringLiteral("wins")).toInt() + (won ? 1 : 0));
                wins += won ? 1 : 0;
                days.insert(day, entry);
            }
            QJsonArray series;
            for (const QJsonObject &day : days)
                series.append(day);
            QJsonObject data{{QStringLiteral("total"), int(mine.size())},
                             {QStringLiteral("wins"), wins},
                             {QStringLiteral("series"), series}};
            // Left out when there are no games, as that would be 0 / 0. Three wins in four games
            // give 0.75.
            if (!mine.isEmpty())
                data.insert(QStringLiteral("winRate"), double(wins) / double(mine.size()));
            return Reply::ok(data);
        }
        const qint64 id = request.rest(prefix + QLatin1Char('/')).toLongLong();
        for (const QJsonObject &record : mine)
            if (record.value(QStringLiteral("id")).toInteger() == id) {
                QJsonObject detail = record;
                detail.remove(QStringLiteral("ownerId"));
                return Reply::ok(detail);
            }
        return Reply::fail(404, QStringLiteral("棋谱不存在"));
    });

    server.route("DELETE", prefix + QStringLiteral("/*"), [&server, games, prefix](const Incoming &request) {
        const Account *account = server.caller(request);
        if (!account)
            return unauthorized();
        const qint64 id = request.rest(prefix + QLatin1Char('/')).toLongLong();
        if (!games->records.contains(id)
            || games->records[id].value(QStringLiteral("ownerId")).toInteger() != account->userId)
            return Reply::fail(404, QStringLiteral("棋谱不存在"));
        // The id is not given out again, since nextId only goes up.
        games->records.remove(id);
        return Reply::ok();
    });
}

}  // namespace standin
