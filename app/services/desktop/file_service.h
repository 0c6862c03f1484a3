#pragma once
// The native save and open panels for SGF files, through the host's channel "quorvel/file".

#include <QCborValue>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FileService {
public:
    // The chosen path, or none when the user cancels or the call fails in any way.
    QCoro::Task<std::optional<QString>> saveDialog(QString name);
    QCoro::Task<std::optional<QString>> openDialog();

private:
    static QCoro::Task<std::optional<QString>> askPath(QString method, QCborValue arguments);
};
