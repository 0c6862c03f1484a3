#pragma once
// The cloud game records: upload (queued in the data folder while nobody is signed in, sent once
// a token is held again), paged history, one record's SGF, deletion, share visibility and the
// 90-day statistics. Failures are AuthException; a 401 signs the user out and raises
// AuthRequiredException.

#include "services/records/cloud_records.h"
#include "toolkit/fifo_lock.h"
#include "toolkit/observable.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <map>
#include <optional>

class GameRecordService : public QObject {
    Q_OBJECT
public:
    // Created on first use; from then on it sends the offline queue whenever the account service
    // notifies while a token is held.
    static GameRecordService &instance();

    // The record id, or none. Never fails: a failure while signed in is printed and lost; signed
    // out, a record without id is queued (in place of the queued record of the same game, by its
    // key) and one with an id is dropped. A game whose queued record a flush of this run has sent
    // goes up under that record's id.
    QCoro::Task<std::optional<qint64>> upload(GameRecordUpload record);
    QCoro::Task<GameRecordPage> list(int page);
    // Never empty; AuthException "这局棋谱数据缺失" when the record has no SGF text.
    QCoro::Task<QString> detailSgf(qint64 id);
    QCoro::Task<> deleteRecord(qint64 id);
    // Answers the share token, or none.
    QCoro::Task<std::optional<QString>> setVisibility(qint64 id, ShareVisibility visibility, QString note);
    QCoro::Task<GrowthStats> stats();

    // Sends the queued records of the signed-in user (and of nobody); keeps the rest. A record
    // goes up only once the queue without it is written all but its name, so that it leaves the
    // queue after it went up. One flush at a time; one asked for meanwhile runs after it. Never
    // fails.
    QCoro::Task<> flushPending();

    static constexpr int kPageSize = 20;

    // Test-only: as at process start (nothing failing, no flush under way, nothing sent).
    void resetForTesting();

private:
    // What the service learns and flags while the program runs, with its defaults: reset by one
    // assignment. The observables stay the same objects, with their listeners (observable.h).
    struct State {
        toolkit::ObservableValue<bool> queueFailing{false};
        toolkit::ObservableValue<bool> flushHeld{false};
        bool flushing = false;
        bool flushAgain = false;
        std::map<QString, qint64> sentIds;  // game key -> the id its queued record was sent as
    };
    State state_;

public:
    // True from a record that could not be queued (a full disk: the game is not kept) until one is.
    toolkit::ObservableValue<bool> &queueFailing = state_.queueFailing;
    // True from a flush that held the queued records back because the queue could not be
    // rewritten (a full disk, a read-only folder: a record sent would stay queued and go up again
    // at every start) until a flush that could.
    toolkit::ObservableValue<bool> &flushHeld = state_.flushHeld;

private:
    GameRecordService();
    QCoro::Task<std::optional<QJsonObject>> request(QByteArray method, QString path,
                                                    std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<> savePending(QJsonObject record, std::optional<QString> gameKey);
    QCoro::Task<> flushOnce();
    // What became of one queued record of this user's.
    enum class Upload {
        sent,       // up, and out of the queue
        kept,       // the backend refused it: queued for the next flush
        held,       // the queue cannot be rewritten: this record and the rest wait
        signedOut,  // the answer signed the user out: this record and the rest wait
    };
    QCoro::Task<Upload> uploadPending(QString path, QString line, QJsonObject record, QString key);
    QCoro::Task<QString> pendingFile();

    toolkit::FifoLock fileLock_;  // every read-modify-write of the queue file, in call order
};
