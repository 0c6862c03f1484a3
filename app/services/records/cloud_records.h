#pragma once
// The cloud game records as the history, share and growth dialogs read them, and the record a
// played game is uploaded as.

#include "core/go_game.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Who may open a cloud record: its owner alone, whoever has its link, or everyone. On the wire
// "private", "link" and "public"; decoded here, at the edge, and nowhere compared as text.
enum class ShareVisibility { ownerOnly, link, everyone };
// None missing or null reads as ownerOnly; a text this build does not know reads as link: others
// can reach the record, and the player must see that it is shared.
ShareVisibility shareVisibilityFromWire(const QString &text);
QString wireText(ShareVisibility visibility);

struct GameRecordSummary {
    qint64 id = 0;
    int boardSize = 19;
    std::optional<QString> humanColor;  // "black" or "white"
    std::optional<QString> aiRankLabel;
    std::optional<bool> humanWon;
    std::optional<int> moveCount;
    std::optional<int> blunderCount;
    std::optional<int> mistakeCount;
    std::optional<QDateTime> createdAt;
    ShareVisibility visibility = ShareVisibility::ownerOnly;
    std::optional<QString> shareToken;
    std::optional<QString> note;

    // Throws std::runtime_error for a record without a numeric "id" or a value of the wrong type.
    static GameRecordSummary fromJson(const QJsonObject &json);
};

struct GameRecordPage {
    QList<GameRecordSummary> items;
    int totalPages = 1;
    int pageNumber = 0;
};

struct GrowthDay {
    QDateTime date;
    int games = 0;
    int wins = 0;
    std::optional<double> avgBlunders;
};

struct GrowthStats {
    int total = 0;
    int wins = 0;
    std::optional<double> winRate;
    QList<GrowthDay> series;
};

// What `GameRecordService::upload` sends; absent optional values are left out of the record.
struct GameRecordUpload {
    int boardSize = 19;
    double komi = kDefaultKomi;
    int moveCount = 0;
    std::optional<QString> humanColor;
    std::optional<qint64> id;  // the id an earlier upload of the same game answered
    std::optional<QString> aiRank;
    std::optional<QString> aiRankLabel;
    std::optional<QString> result;
    std::optional<QString> sgf;
    std::optional<double> avgLoss;
    std::optional<int> blunderCount;
    std::optional<int> mistakeCount;
    std::optional<bool> humanWon;
    // Never sent: the game's own key, under which a record queued while nobody is signed in is
    // replaced by a later upload of the same game.
    std::optional<QString> gameKey;

    QJsonObject toJson() const;
};

// An ISO-8601 date or date-time: with a zone mark in UTC, without one in local time; none when
// the text is not one.
std::optional<QDateTime> parseRecordTime(const QString &text);

// "data" of a stats answer (none: an empty report).
GrowthStats growthStatsFromJson(const std::optional<QJsonObject> &data);
// "data" of a list answer asked for `pageSize` records: the first `pageSize` of its records.
GameRecordPage gameRecordPageFromJson(const std::optional<QJsonObject> &data, int requestedPage, int pageSize);

// The success test of a game-record answer: `data` (none when absent or null) for HTTP 200 with
// "status" the number 200 or "code" the string "20000"; AuthRequiredException for 401; otherwise
// AuthException with data.message, the top-level "message", or "请求失败（" + status + "）".
std::optional<QJsonObject> parseRecordEnvelope(int httpStatus, const QString &body);
