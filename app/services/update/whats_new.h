#pragma once
// The release notes: what this version brings, shown once after an update. The last version
// whose notes were handled is kept in "last_seen_version" in the data folder.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class WhatsNew {
public:
    WhatsNew() = delete;

    static constexpr const char *kCurrentVersion = "1.2.2";

    // The notes to show now, or none. Marks the current version as seen whatever it answers.
    static QCoro::Task<std::optional<QStringList>> pendingFor();

    // The decision itself: none when the last seen version is the current one, or on the first
    // start of a fresh installation; otherwise the notes of the newest version after it.
    static std::optional<QStringList> decide(const std::optional<QString> &lastSeen, bool freshThisRun);
    // The notes of the greatest version in the table that is not newer than the current one and,
    // when a last seen version is given, strictly newer than it.
    static std::optional<QStringList> notesToShow(const std::optional<QString> &lastSeen);

private:
    static QCoro::Task<std::optional<QString>> readLastSeen();
    static QCoro::Task<> markSeen();
};
