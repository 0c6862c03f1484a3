#pragma once
// The unfinished game, kept in the data folder so that it survives the end of the process: one
// file per signed-in user ("resume_game_<id>.json") and one shared slot for play without an account
// ("resume_game.json"). Files are written whole (write, then rename), and saves, clears and loads
// run one after another in call order, so the file always reflects the last call.

#include "core/go_game.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

struct ResumableGame {
    QString sgf;
    int boardSize = 19;
    double komi = kDefaultKomi;
    QString mode = QStringLiteral("vsAI");
    QString rankProfile = QStringLiteral("rank_3d");
    QString humanColor = QStringLiteral("black");
    std::optional<qint64> cloudGameId;
    std::optional<QString> recordKey;  // the game's key in the offline queue, once it has one
    std::optional<qint64> ownerId;
    QDateTime savedAt;

    friend bool operator==(const ResumableGame &, const ResumableGame &) = default;
};

namespace game_resume_store {

QJsonObject toJson(const ResumableGame &game);
// None for a record without SGF text; throws std::runtime_error for a value of the wrong kind in a
// numeric field.
std::optional<ResumableGame> fromJson(const QJsonObject &object);

}  // namespace game_resume_store

class GameResumeStore {
public:
    static GameResumeStore &instance();

    // Never fails; a failure is printed.
    QCoro::Task<> save(ResumableGame game);
    // The owner's record, else (for an owner) the shared slot unless it belongs to another user.
    // Throws DataFolderError when the data folder cannot be made.
    QCoro::Task<std::optional<ResumableGame>> load(std::optional<qint64> ownerId);
    QCoro::Task<> clear(std::optional<qint64> ownerId);

    // The game has at least one move and is not over.
    static bool worthSaving(const GoGame &game, bool over);

    // True from a save that failed (a full disk) until a save succeeds: the file holds an older
    // state of the game, or none.
    toolkit::ObservableValue<bool> savesFailing{false};

private:
    GameResumeStore() = default;

    static QString pathFor(const QString &dataDir, std::optional<qint64> ownerId);
    static std::optional<ResumableGame> readAt(const QString &path);
    static void deleteAt(const QString &path);

    // Runs `op` with the data folder once every earlier call has run; rethrows its failure
    // unless `quiet` (then it is printed).
    QCoro::Task<> enqueue(std::function<void(const QString &dataDir)> op, bool quiet = false);
    QCoro::Task<> drain();

    struct Pending {
        std::function<void(const QString &)> op;
        std::function<void(std::exception_ptr)> done;
    };
    std::deque<Pending> queue_;
    bool draining_ = false;
};
