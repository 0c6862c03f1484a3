#include "services/records/game_record_service.h"

#include "services/account/auth_service.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/backend_request.h"
#include "services/backend/json_text.h"
#include "services/config/app_config.h"
#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "services/records/pending_games.h"
#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrlQuery>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr auto kGamesPath = "/api/quorvel/c/games";

QByteArray readWhole(const QString &path)
{
    return private_file::read(path, private_file::kDocumentFile).value_or(QByteArray());
}

// The queue must survive a power cut: a game in it exists nowhere else.
void writeQueue(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        private_file::remove(path);
    else
        private_file::write(path, pending_games::content(lines), private_file::Durability::synced);
}

// One line of the queue as this user's flush reads it.
struct PendingLine {
    enum class Kind { unreadable, anotherUsers, mine };
    Kind kind = Kind::unreadable;
    QJsonObject record;  // without the queue's own fields
    QString key;         // the game's key, empty when it has none
};

PendingLine readPendingLine(const QString &line, std::optional<qint64> userId)
{
    PendingLine read;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return read;
    read.record = document.object();
    const QJsonValue keyValue = read.record.take(QLatin1String(pending_games::kGameKeyField));
    read.key = keyValue.isString() ? keyValue.toString() : QString();
    const QJsonValue ownerValue = read.record.take(QLatin1String(pending_games::kOwnerField));
    const std::optional<qint64> owner = jsonWhole<qint64>(ownerValue);
    // An owner id beyond any id is nobody's: not this user's either.
    const bool others = (owner && owner != userId) || (ownerValue.isDouble() && !owner);
    read.kind = others ? PendingLine::Kind::anotherUsers : PendingLine::Kind::mine;
    return read;
}

// The queue less one line, written before that line's record is sent and put in place once it
// is. The file as it was when this was made: a line queued meanwhile is kept by a plain rewrite.
class QueueRewrite {
public:
    QueueRewrite(const QString &path, const QString &line) : path_(path), line_(line), base_(readWhole(path))
    {
        const QStringList rest = pending_games::without(pending_games::lines(base_), {line});
        // An empty queue is an empty file that is removed once in place: its removal cannot be
        // tried beforehand, its writing can.
        regular_file::WriteOptions options;
        options.mode = 0600;
        options.durability = private_file::Durability::synced;
        prepared_.emplace(path, rest.isEmpty() ? QByteArray() : pending_games::content(rest), options);
        empty_ = rest.isEmpty();
    }

    // `now`: the file's content now. Never fails: the line sent stays queued only when even then
    // the file cannot be written.
    void commit(const QByteArray &now)
    {
        try {
            if (now != base_) {
                writeQueue(path_, pending_games::without(pending_games::lines(now), {line_}));
                return;
            }
            prepared_->commit();
            if (empty_)
                private_file::remove(path_);
        } catch (const std::exception &error) {
            qDebug().noquote() << "GameRecordService: 已补传的对局未能移出队列：" + QString::fromUtf8(error.what());
        }
    }

private:
    QString path_;
    QString line_;
    QByteArray base_;
    std::optional<regular_file::PreparedWrite> prepared_;
    bool empty_ = false;
};

}  // namespace

namespace {
GameRecordService *made = nullptr;  // by instance(); never destroyed
[[maybe_unused]] const bool recordsResets = toolkit::onProcessResetOnceMade("GameRecordService", made);
}  // namespace

GameRecordService &GameRecordService::instance()
{
    static GameRecordService *service = made = new GameRecordService();
    return *service;
}

void GameRecordService::resetForTesting()
{
    state_ = {};
}

GameRecordService::GameRecordService()
{
    connect(&AuthService::instance(), &toolkit::ChangeNotifier::changed, this, [this] {
        if (AuthService::instance().isLoggedIn())
            toolkit::startDetached(flushPending(), "offline game records");
    });
}

QCoro::Task<std::optional<QJsonObject>> GameRecordService::request(QByteArray method, QString path,
                                                                   std::optional<QJsonObject> body)
{
    co_await AppConfig::load();
    backend::Request request;
    request.method = method;
    request.path = path;
    // A server that accepts and then stays silent must not hold an upload (and every later flush)
    // for ever.
    request.limits = backend::Limits{15s, 30s, 30s, 120s};
    if (body) {
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.contentType = "application/json";
    }
    const QString networkText = QStringLiteral("网络错误，请检查网络后重试：");
    const backend::Response response =
        co_await backend::sendOrNetworkFailure<AuthException>(std::move(request), networkText);
    const QString text = response.text();
    if (response.status == 401)
        co_await AuthService::instance().logout();
    co_return parseRecordEnvelope(response.status, text);
}

QCoro::Task<std::optional<qint64>> GameRecordService::upload(GameRecordUpload record)
{
    if (!record.id && record.gameKey)
        if (const auto sent = state_.sentIds.find(*record.gameKey); sent != state_.sentIds.end())
            record.id = sent->second;
    const QJsonObject json = record.toJson();
    if (AuthService::instance().isLoggedIn()) {
        try {
            const std::optional<QJsonObject> data = co_await request("POST", QString::fromLatin1(kGamesPath), json);
            if (data)
                if (const std::optional<qint64> id = jsonWhole<qint64>(data->value(QLatin1String("id"))))
                    co_return *id;
        } catch (const std::exception &error) {
            qDebug().noquote() << "GameRecordService.upload 失败（静默）：" + failureText(error);
        }
        co_return std::nullopt;
    }
    if (!record.id)
        co_await savePending(json, record.gameKey);
    co_return std::nullopt;
}

QCoro::Task<QString> GameRecordService::pendingFile()
{
    co_return co_await AppPaths::file(QStringLiteral("pending_games.jsonl"));
}

QCoro::Task<> GameRecordService::savePending(QJsonObject record, std::optional<QString> gameKey)
{
    try {
        const QString path = co_await pendingFile();
        const auto guard = co_await fileLock_.acquire();
        const std::optional<qint64> owner = AuthService::instance().userId();
        if (gameKey)
            record.insert(QLatin1String(pending_games::kGameKeyField), *gameKey);
        record.insert(QLatin1String(pending_games::kOwnerField),
                      owner ? QJsonValue(double(*owner)) : QJsonValue(QJsonValue::Null));
        const QString line = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
        const QStringList lines = pending_games::queued(pending_games::lines(readWhole(path)), line);
        writeQueue(path, lines);
        queueFailing.setValue(false);
        qDebug().noquote() << QStringLiteral("GameRecordService: 未登录，对局已暂存（%1 局待补传）").arg(lines.size());
    } catch (const std::exception &error) {
        // The game exists nowhere else now: the player is told it was not kept.
        queueFailing.setValue(true);
        qDebug().noquote() << "GameRecordService.savePending 失败（静默）：" + failureText(error);
    }
}

QCoro::Task<> GameRecordService::flushPending()
{
    if (state_.flushing) {
        state_.flushAgain = true;
        co_return;
    }
    state_.flushing = true;
    do {
        state_.flushAgain = false;
        co_await flushOnce();
    } while (state_.flushAgain && AuthService::instance().isLoggedIn());
    state_.flushing = false;
}

QCoro::Task<> GameRecordService::flushOnce()
{
    try {
        const QString path = co_await pendingFile();
        QStringList lines;
        {
            const auto guard = co_await fileLock_.acquire();
            lines = pending_games::lines(readWhole(path));
        }
        if (lines.isEmpty()) {
            flushHeld.setValue(false);
            co_return;
        }
        const std::optional<qint64> userId = AuthService::instance().userId();
        // Each line leaves the file as soon as it is dealt with: a kill between two uploads must not
        // send the accepted ones again on the next run.
        auto drop = [this, path](QString line) -> QCoro::Task<> {
            const auto guard = co_await fileLock_.acquire();
            writeQueue(path, pending_games::without(pending_games::lines(readWhole(path)), {line}));
        };
        int sent = 0;
        int others = 0;
        bool held = false;
        for (const QString &line : lines) {
            if (!AuthService::instance().isLoggedIn())
                break;  // signed out meanwhile: the rest waits for the next sign-in
            const PendingLine pending = readPendingLine(line, userId);
            if (pending.kind == PendingLine::Kind::unreadable) {
                co_await drop(line);
                continue;
            }
            if (pending.kind == PendingLine::Kind::anotherUsers) {
                ++others;
                continue;
            }
            const Upload upload = co_await uploadPending(path, line, pending.record, pending.key);
            held = upload == Upload::held;
            if (held || upload == Upload::signedOut)
                break;
            sent += upload == Upload::sent ? 1 : 0;
        }
        flushHeld.setValue(held);
        if (others > 0)
            qDebug().noquote() << QStringLiteral("GameRecordService: %1 局属于别的账号，跳过不补传").arg(others);
        if (sent > 0)
            qDebug().noquote() << QStringLiteral("GameRecordService: 已补传未登录期间的 %1 局").arg(sent);
    } catch (const std::exception &error) {
        qDebug().noquote() << "GameRecordService.flushPending 失败（静默）：" + failureText(error);
    }
}

QCoro::Task<GameRecordService::Upload> GameRecordService::uploadPending(QString path, QString line, QJsonObject record,
                                                                        QString key)
{
    // A game shown again after its record went up (the line replaced meanwhile) updates it.
    if (!key.isEmpty() && !record.contains(QLatin1String("id")))
        if (const auto known = state_.sentIds.find(key); known != state_.sentIds.end())
            record.insert(QStringLiteral("id"), double(known->second));
    // The queue without this line is written before the upload, all but its name: a record
    // sent that could not then leave the queue (a full disk, a read-only folder) would go
    // up again at every start. What cannot be written holds the rest back.
    std::unique_ptr<QueueRewrite> rewrite;
    {
        const auto guard = co_await fileLock_.acquire();
        try {
            rewrite = std::make_unique<QueueRewrite>(path, line);
        } catch (const std::exception &error) {
            qDebug().noquote() << "GameRecordService: 待补传队列无法改写，暂不补传：" + failureText(error);
        }
    }
    if (!rewrite)
        co_return Upload::held;
    try {
        const std::optional<QJsonObject> data = co_await request("POST", QString::fromLatin1(kGamesPath), record);
        if (!key.isEmpty() && data)
            if (const std::optional<qint64> id = jsonWhole<qint64>(data->value(QLatin1String("id"))))
                state_.sentIds[key] = *id;
    } catch (const AuthRequiredException &) {
        co_return Upload::signedOut;
    } catch (const std::exception &) {
        co_return Upload::kept;
    }
    {
        const auto guard = co_await fileLock_.acquire();
        rewrite->commit(readWhole(path));
    }
    co_return Upload::sent;
}

QCoro::Task<GameRecordPage> GameRecordService::list(int page)
{
    const auto data = co_await request("GET", QStringLiteral("%1?pageNumber=%2&pageSize=%3")
                                                  .arg(QString::fromLatin1(kGamesPath))
                                                  .arg(page)
                                                  .arg(kPageSize));
    co_return gameRecordPageFromJson(data, page, kPageSize);
}

QCoro::Task<QString> GameRecordService::detailSgf(qint64 id)
{
    const auto data = co_await request("GET", QStringLiteral("%1/%2").arg(QString::fromLatin1(kGamesPath)).arg(id));
    const QJsonValue sgf = data ? data->value(QLatin1String("sgf")) : QJsonValue();
    if (!sgf.isString() || sgf.toString().isEmpty())
        throw AuthException(QStringLiteral("这局棋谱数据缺失"));
    co_return sgf.toString();
}

QCoro::Task<> GameRecordService::deleteRecord(qint64 id)
{
    co_await request("DELETE", QStringLiteral("%1/%2").arg(QString::fromLatin1(kGamesPath)).arg(id));
}

QCoro::Task<std::optional<QString>> GameRecordService::setVisibility(qint64 id, ShareVisibility visibility,
                                                                     QString note)
{
    // The note as a query component: UTF-8 percent-encoding with a space as "+".
    QString encodedNote = QString::fromLatin1(QUrl::toPercentEncoding(note, " "));
    encodedNote.replace(QLatin1Char(' '), QLatin1Char('+'));
    const auto data = co_await request("POST",
                                       QStringLiteral("%1/%2/visibility?visibility=%3&note=%4")
                                           .arg(QString::fromLatin1(kGamesPath))
                                           .arg(id)
                                           .arg(wireText(visibility), encodedNote),
                                       QJsonObject());
    const QJsonValue token = data ? data->value(QLatin1String("shareToken")) : QJsonValue();
    if (token.isString())
        co_return token.toString();
    co_return std::nullopt;
}

QCoro::Task<GrowthStats> GameRecordService::stats()
{
    co_return growthStatsFromJson(co_await request("GET", QStringLiteral("%1/stats?days=90")
                                                              .arg(QString::fromLatin1(kGamesPath))));
}
