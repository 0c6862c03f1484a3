/*
 * Turns an unfinished game into JSON and back, and puts every read, write and delete of its file
 * through one queue. save, clear and load each build a step that takes the data folder, pass it to
 * enqueue and wait for its outcome; drain runs the steps one at a time and reports each result
 * back. Owned records and the shared slot are tied together: saving or clearing for an owner also
 * removes the shared file, and load falls back to it. Read and delete errors end as log lines,
 * while load and clear let a failed folder lookup reach their caller.
 */
#include "services/records/game_resume_store.h"

#include "services/config/app_paths.h"
#include "services/config/private_file.h"
#include "toolkit/completer.h"
#include "toolkit/process_reset.h"
#include "toolkit/tasks.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace game_resume_store {

QJsonObject toJson(const ResumableGame &game)
{
    QJsonObject o;
    o.insert(QStringLiteral("sgf"), game.sgf);
    o.insert(QStringLiteral("boardSize"), game.boardSize);
    o.insert(QStringLiteral("komi"), game.komi);
    o.insert(QStringLiteral("mode"), game.mode);
    o.insert(QStringLiteral("rankProfile"), game.rankProfile);
    o.insert(QStringLiteral("humanColor"), game.humanColor);
    if (game.cloudGameId)
        o.insert(QStringLiteral("cloudGameId"), *game.cloudGameId);
    if (game.recordKey)
        o.insert(QStringLiteral("recordKey"), *game.recordKey);
    if (game.ownerId)
        o.insert(QStringLiteral("ownerId"), *game.ownerId);
    // The text carries no zone or offset, so fromJson reads it back as local time.
    o.insert(QStringLiteral("savedAt"), game.savedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    return o;
}

namespace {

// An absent key and a null both count as not given, but a number in quotes such as "19" throws,
// which makes readAt reject the whole record.
std::optional<double> number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw std::runtime_error(std::string("\"") + key + "\" 不是数字");
    return v.toDouble();
}

std::optional<qint64> integer(const QJsonObject &o, const char *key)
{
    const auto v = number(o, key);
    if (!v)
        return std::nullopt;
    // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole
    // number exactly, and it keeps the cast below within qint64. The fraction is then cut towards
    // zero: 19.7 gives 19.
    if (!std::isfinite(*v) || std::fabs(*v) > 9.0e15)
        throw std::runtime_error(std::string("\"") + key + "\" 超出范围");
    return qint64(std::trunc(*v));
}

// The text form of whatever value stands there.
std::optional<QString> text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Unlike in number, a null is a value here, so the defaults in fromJson stand in for an absent
    // key only.
    if (v.isNull())
        return QStringLiteral("null");
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

}  // namespace

std::optional<ResumableGame> fromJson(const QJsonObject &o)
{
    const QJsonValue sgf = o.value(QStringLiteral("sgf"));
    if (!sgf.isString() || sgf.toString().isEmpty())
        return std::nullopt;
    ResumableGame g;
    g.sgf = sgf.toString();
    // An absent size keeps the struct's 19. A size beyond int is pulled to the nearest limit
    // instead of wrapping: 3000000000 becomes 2147483647.
    if (auto size = integer(o, "boardSize"))
        g.boardSize = int(std::clamp<qint64>(*size, INT_MIN, INT_MAX));
    if (auto komi = number(o, "komi"))
        g.komi = *komi;
    g.mode = text(o, "mode").value_or(QStringLiteral("vsAI"));
    g.rankProfile = text(o, "rankProfile").value_or(QStringLiteral("rank_3d"));
    g.humanColor = text(o, "humanColor").value_or(QStringLiteral("black"));
    g.cloudGameId = integer(o, "cloudGameId");
    // No text form is taken here: a number or an empty string leaves the key unset.
    if (const QJsonValue key = o.value(QStringLiteral("recordKey")); key.isString() && !key.toString().isEmpty())
        g.recordKey = key.toString();
    g.ownerId = integer(o, "ownerId");
    const auto savedAt = text(o, "savedAt");
    // A missing or unreadable time does not cost the player the game: the record then counts as
    // saved now.
    QDateTime when = savedAt ? QDateTime::fromString(*savedAt, Qt::ISODateWithMs) : QDateTime();
    g.savedAt = when.isValid() ? when : QDateTime::currentDateTime();
    return g;
}

}  // namespace game_resume_store

GameResumeStore &GameResumeStore::instance()
{
    static GameResumeStore store;
    return store;
}

namespace {
// The queue of file operations is work under way, which every test waits for before it ends.
[[maybe_unused]] const bool storeResets =
    toolkit::onProcessReset("GameResumeStore", [] { GameResumeStore::instance().savesFailing.setValue(false); });
}  // namespace

bool GameResumeStore::worthSaving(const GoGame &game, bool over)
{
    return !game.moves().empty() && !over;
}

QString GameResumeStore::pathFor(const QString &dataDir, std::optional<qint64> ownerId)
{
    if (ownerId)
        return dataDir + QStringLiteral("/resume_game_%1.json").arg(*ownerId);
    return dataDir + QStringLiteral("/resume_game.json");
}

// Each failure ends as "no record", and the file stays where it is. A missing, blank or non-object
// file is passed over silently; broken JSON or a wrong kind of number is logged.
std::optional<ResumableGame> GameResumeStore::readAt(const QString &path)
{
    try {
        const std::optional<QByteArray> content = private_file::read(path, private_file::kDocumentFile);
        if (!content)
            return std::nullopt;
        // Without the trim, a file of bare whitespace would be reported as a parse error instead
        // of counting as empty.
        const QByteArray bytes = content->trimmed();
        if (bytes.isEmpty())
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(error.errorString().toStdString());
        if (!doc.isObject())
            return std::nullopt;
        return game_resume_store::fromJson(doc.object());
    } catch (const std::exception &error) {
        qDebug().noquote()
            << QStringLiteral("GameResumeStore.load 失败（%1）：%2").arg(path, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// Swallows the error so that a step can go on to its next file, and so that save does not count a
// failed delete as a failed write.
void GameResumeStore::deleteAt(const QString &path)
{
    try {
        private_file::remove(path);
    } catch (const std::exception &error) {
        qDebug().noquote()
            << QStringLiteral("GameResumeStore.clear 失败（%1）：%2").arg(path, QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> GameResumeStore::enqueue(std::function<void(const QString &)> op, bool quiet)
{
    toolkit::Completer<std::exception_ptr> finished;
    // The lambda's copy of the completer shares its state with the one awaited below; a null
    // exception_ptr stands for success.
    queue_.push_back({std::move(op), [finished](std::exception_ptr e) { finished.complete(std::move(e)); }});
    // One drain at a time keeps the order. A drain already under way finds the new entry when its
    // loop tests the queue again.
    if (!draining_)
        toolkit::startDetached(drain(), "GameResumeStore");
    const std::exception_ptr failure = co_await finished;
    if (!failure)
        co_return;
    if (!quiet)
        std::rethrow_exception(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("GameResumeStore.save 失败：") + QString::fromUtf8(error.what());
    } catch (...) {}
}

QCoro::Task<> GameResumeStore::drain()
{
    // Set before the first wait, so that a call arriving during the folder lookup joins this loop
    // instead of starting a second one.
    draining_ = true;
    while (!queue_.empty()) {
        // Taken out before the wait, because other calls may add to the queue meanwhile.
        Pending next = std::move(queue_.front());
        queue_.pop_front();
        std::exception_ptr failure;
        try {
            // Looked up inside the try for each entry, so a failure reaches that entry's caller
            // and the loop goes on with the next.
            const QString dir = co_await AppPaths::dataDir();
            next.op(dir);
        } catch (...) {
            failure = std::current_exception();
        }
        // draining_ is still true here, so a caller that queues more work as it resumes is served
        // by this same loop.
        next.done(failure);
    }
    draining_ = false;
}

// The step holds its own copy of the game, so later moves do not change what is written. It
// handles its write errors itself; the quiet flag covers a failure before the step runs, such as
// the folder lookup.
QCoro::Task<> GameResumeStore::save(ResumableGame game)
{
    // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
    std::function<void(const QString &)> step = [this, game](const QString &dir) {
        try {
            // The old file stays when the write fails (a full disk): the last good state is kept.
            private_file::write(pathFor(dir, game.ownerId),
                                QJsonDocument(game_resume_store::toJson(game)).toJson(QJsonDocument::Compact),
                                private_file::Durability::synced);
            savesFailing.setValue(false);
            // A game begun without an account now belongs to the user.
            if (game.ownerId)
                deleteAt(pathFor(dir, std::nullopt));
        } catch (const std::exception &error) {
            savesFailing.setValue(true);
            qDebug().noquote() << QStringLiteral("GameResumeStore.save 失败：") + QString::fromUtf8(error.what());
        }
    };
    co_await enqueue(std::move(step), true);
}

QCoro::Task<> GameResumeStore::clear(std::optional<qint64> ownerId)
{
    std::function<void(const QString &)> step = [ownerId](const QString &dir) {
        deleteAt(pathFor(dir, ownerId));
        // Were the shared file left, the next load for this owner would fall back to it and bring
        // the cleared game back.
        if (ownerId)
            deleteAt(pathFor(dir, std::nullopt));
    };
    co_await enqueue(std::move(step));
}

QCoro::Task<std::optional<ResumableGame>> GameResumeStore::load(std::optional<qint64> ownerId)
{
    std::optional<ResumableGame> found;
    // Capturing found by reference works because load stays suspended, with its locals alive,
    // until the step has run.
    std::function<void(const QString &)> step = [ownerId, &found](const QString &dir) {
        found = readAt(pathFor(dir, ownerId));
        // Without an owner the path just read was the shared slot already, so there is nothing to
        // fall back to.
        if (found || !ownerId)
            return;
        auto shared = readAt(pathFor(dir, std::nullopt));
        // A shared record without an owner may be taken by whoever is signed in. One owned by 7 is
        // refused to user 9 but stays on disk for 7.
        if (shared && shared->ownerId && *shared->ownerId != *ownerId) {
            qDebug().noquote()
                << QStringLiteral("GameResumeStore：共用槽里的存档属于用户 %1，当前是 %2，不恢复（文件保留）")
                       .arg(*shared->ownerId)
                       .arg(*ownerId);
            return;
        }
        found = std::move(shared);
    };
    co_await enqueue(std::move(step));
    co_return found;
}
