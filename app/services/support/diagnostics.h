#pragma once
// A plain-text diagnostics report for feedback: the device line and the tails of the engine's
// log files, at most about 24000 characters of log text.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class Diagnostics {
public:
    Diagnostics() = delete;

    // Never fails: a failing part becomes a line of the report.
    static QCoro::Task<QString> collect();

private:
    friend struct DiagnosticsProbe;

    static QCoro::Task<QString> deviceLine();
    // The transcripts, then the newest .log of each engine log folder; symbolic links are skipped.
    static QStringList logFiles();
    // The last `limit` bytes of the file, from a line start, decoded as UTF-8.
    static QString tail(const QString &path, qint64 limit);
    // The tail text of bytes read from `startOffset` to the end of a file.
    static QString tailText(QByteArray bytes, qint64 startOffset);
};
