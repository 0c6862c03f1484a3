/*
 * Turns the backend's JSON answers into record, page and growth values, and a finished game into
 * the JSON that is uploaded. An answer passes parseRecordEnvelope first, which throws on failure
 * or hands on its "data" object, and the page and growth readers take that object, or none, from
 * there. The field helpers share one rule: a missing or null value is none, a present value of the
 * wrong type throws. Dates are read more leniently. Nothing here keeps state between calls.
 */
#include "services/records/cloud_records.h"

#include "services/backend/json_text.h"

#include "services/config/app_version.h"

#include "services/backend/api_exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <stdexcept>

namespace {

// Never returns, so callers go on to use the value after a failed check without an else branch.
[[noreturn]] void wrongType(const char *key)
{
    throw std::runtime_error(std::string("记录字段类型不对：") + key);
}

std::optional<int> optionalInt(const QJsonObject &json, const char *key)
{
    // A missing key reads as undefined and an explicit null as null; both mean none.
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A present value that yields no int throws instead of passing for a missing one, so callers'
    // defaults cannot hide it.
    const std::optional<int> number = jsonWhole<int>(value);
    if (!number)
        wrongType(key);
    return number;
}

std::optional<QString> optionalString(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key);
    return value.toString();
}

// A value turned into text the way a date may come: a string, or a number written out.
QString asText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Seventeen digits keep a large number in plain notation: 1700000000000 stays as it is, where
    // the default six would give 1.7e+12.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    // Any other type becomes empty text, which parseRecordTime reads as no date, so it does not
    // throw.
    return {};
}

QList<QJsonObject> objectList(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    QList<QJsonObject> objects;
    if (value.isUndefined() || value.isNull())
        return objects;
    if (!value.isArray())
        wrongType(key);
    for (const QJsonValue &element : value.toArray()) {
        // One element that is not an object, null included, fails the whole list.
        if (!element.isObject())
            wrongType(key);
        objects.append(element.toObject());
    }
    return objects;
}

}  // namespace

std::optional<QDateTime> parseRecordTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        // The first moment of the day that exists, which is not 00:00 where a clock change skips
        // midnight.
        time = date.startOfDay();
    }
    // An offset is folded into UTC with the instant unchanged: 2024-05-01T08:00:00+08:00 becomes
    // 00:00 UTC that day. Text without a zone mark stays local.
    if (time.timeSpec() != Qt::LocalTime)
        time = time.toUTC();
    return time;
}

ShareVisibility shareVisibilityFromWire(const QString &text)
{
    if (text == QLatin1String("private"))
        return ShareVisibility::ownerOnly;
    if (text == QLatin1String("public"))
        return ShareVisibility::everyone;
    // The matches above are exact and case-sensitive, so "PUBLIC" ends here as well as "link".
    return ShareVisibility::link;
}

QString wireText(ShareVisibility visibility)
{
    // No default label, so compilers that check enum switches can report an enumerator added
    // later; link leaves through the return at the end.
    switch (visibility) {
    case ShareVisibility::ownerOnly:
        return QStringLiteral("private");
    case ShareVisibility::link:
        break;
    case ShareVisibility::everyone:
        return QStringLiteral("public");
    }
    return QStringLiteral("link");
}

GameRecordSummary GameRecordSummary::fromJson(const QJsonObject &json)
{
    GameRecordSummary record;
    const std::optional<qint64> id = jsonWhole<qint64>(json.value(QLatin1String("id")));
    // The id has no default: the service addresses detail, deletion and visibility requests by it.
    if (!id)
        throw std::runtime_error("记录没有数字 id");
    record.id = *id;
    record.boardSize = optionalInt(json, "boardSize").value_or(19);
    record.humanColor = optionalString(json, "humanColor");
    record.aiRankLabel = optionalString(json, "aiRankLabel");
    // Only a JSON boolean counts; 1 or "true" throws.
    const QJsonValue won = json.value(QLatin1String("humanWon"));
    if (won.isBool())
        record.humanWon = won.toBool();
    else if (!won.isUndefined() && !won.isNull())
        wrongType("humanWon");
    record.moveCount = optionalInt(json, "moveCount");
    record.blunderCount = optionalInt(json, "blunderCount");
    record.mistakeCount = optionalInt(json, "mistakeCount");
    // An unreadable date leaves the record without a time and does not fail it.
    record.createdAt = parseRecordTime(asText(json.value(QLatin1String("createdAt"))));
    // Only a missing or null value takes the private default; empty text goes through the decoder
    // and comes out as link.
    record.visibility = shareVisibilityFromWire(optionalString(json, "visibility").value_or(QStringLiteral("private")));
    record.shareToken = optionalString(json, "shareToken");
    record.note = optionalString(json, "note");
    return record;
}

QJsonObject GameRecordUpload::toJson() const
{
    QJsonObject json;
    // JSON numbers are handled as doubles, which hold whole numbers exactly up to 2^53.
    if (id)
        json.insert(QStringLiteral("id"), double(*id));
    json.insert(QStringLiteral("boardSize"), boardSize);
    json.insert(QStringLiteral("komi"), komi);
    if (humanColor)
        json.insert(QStringLiteral("humanColor"), *humanColor);
    if (aiRank)
        json.insert(QStringLiteral("aiRank"), *aiRank);
    if (aiRankLabel)
        json.insert(QStringLiteral("aiRankLabel"), *aiRankLabel);
    if (result)
        json.insert(QStringLiteral("result"), *result);
    if (humanWon)
        json.insert(QStringLiteral("humanWon"), *humanWon);
    json.insert(QStringLiteral("moveCount"), moveCount);
    if (blunderCount)
        json.insert(QStringLiteral("blunderCount"), *blunderCount);
    if (mistakeCount)
        json.insert(QStringLiteral("mistakeCount"), *mistakeCount);
    if (avgLoss)
        json.insert(QStringLiteral("avgLoss"), *avgLoss);
    if (sgf)
        json.insert(QStringLiteral("sgf"), *sgf);
    // Written when the JSON is built, so a game queued offline keeps the version of the build that
    // queued it, even if a later one sends it.
    json.insert(QStringLiteral("appVersion"), QString::fromLatin1(app_version::kVersionWithBuild));
    json.insert(QStringLiteral("platform"), QString::fromLatin1(app_version::kPlatform));
    return json;
}

GameRecordPage gameRecordPageFromJson(const std::optional<QJsonObject> &data, int requestedPage, int pageSize)
{
    GameRecordPage page;
    page.pageNumber = requestedPage;
    // Without data the page is empty, with the requested number and one page in total.
    if (!data)
        return page;
    const QJsonValue content = data->value(QLatin1String("content"));
    // Missing and null pass because toArray then gives an empty array and the loop does not run.
    if (!content.isUndefined() && !content.isNull() && !content.isArray())
        wrongType("content");
    // Records past the page's size were not asked for: they are neither read nor kept.
    const QJsonArray records = content.toArray();
    for (qsizetype i = 0; i < records.size() && i < pageSize; ++i) {
        if (!records[i].isObject())
            wrongType("content");
        page.items.append(GameRecordSummary::fromJson(records[i].toObject()));
    }
    page.totalPages = optionalInt(*data, "totalPages").value_or(1);
    // The number the backend answers wins over the requested one.
    page.pageNumber = optionalInt(*data, "pageNumber").value_or(requestedPage);
    return page;
}

GrowthStats growthStatsFromJson(const std::optional<QJsonObject> &data)
{
    GrowthStats stats;
    if (!data)
        return stats;
    for (const QJsonObject &element : objectList(*data, "series")) {
        const std::optional<QDateTime> date = parseRecordTime(asText(element.value(QLatin1String("date"))));
        // A day without a readable date is skipped before its counts are read, so a wrong type in
        // those does not throw.
        if (!date)
            continue;
        GrowthDay day;
        day.date = *date;
        day.games = optionalInt(element, "games").value_or(0);
        day.wins = optionalInt(element, "wins").value_or(0);
        const QJsonValue blunders = element.value(QLatin1String("avgBlunders"));
        if (blunders.isDouble())
            day.avgBlunders = blunders.toDouble();
        else if (!blunders.isUndefined() && !blunders.isNull())
            wrongType("avgBlunders");
        stats.series.append(day);
    }
    // Totals come from the answer and are not summed from the series, so skipped days do not
    // change them.
    stats.total = optionalInt(*data, "total").value_or(0);
    stats.wins = optionalInt(*data, "wins").value_or(0);
    const QJsonValue rate = data->value(QLatin1String("winRate"));
    if (rate.isDouble())
        stats.winRate = rate.toDouble();
    else if (!rate.isUndefined() && !rate.isNull())
        wrongType("winRate");
    return stats;
}

std::optional<QJsonObject> parseRecordEnvelope(int httpStatus, const QString &body)
{
    // A body that is not a JSON object gives an empty envelope; an HTML page sent with 502 thus
    // fails below as "请求失败（502）".
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    const QJsonObject envelope = document.isObject() ? document.object() : QJsonObject();
    const QJsonValue data = envelope.value(QLatin1String("data"));
    std::optional<QString> message;
    const QJsonValue inner = data.isObject() ? data.toObject().value(QLatin1String("message")) : QJsonValue();
    const QJsonValue outer = envelope.value(QLatin1String("message"));
    if (inner.isString() && !inner.toString().isEmpty())
        message = inner.toString();
    else if (outer.isString() && !outer.toString().isEmpty())
        message = outer.toString();
    // Tested before the general failure so that callers can tell it apart: uploadPending stops the
    // flush on this exception but goes on after others.
    if (httpStatus == 401)
        throw AuthRequiredException();
    // HTTP 200 alone is not enough: a body with "status" 500 and no "code" fails. The types count
    // too, so a numeric code 20000 does not match.
    const bool ok = httpStatus == 200
                    && ((envelope.value(QLatin1String("status")).isDouble()
                         && envelope.value(QLatin1String("status")).toDouble() == 200)
                        || envelope.value(QLatin1String("code")) == QJsonValue(QStringLiteral("20000")));
    if (!ok)
        throw AuthException(message.value_or(QStringLiteral("请求失败（%1）").arg(httpStatus)));
    if (data.isObject())
        return data.toObject();
    // Success whose data is not an object, such as an array, also gives none.
    return std::nullopt;
}
