#pragma once
// The native save and open panels for SGF files, through the host's channel "quorvel/file". Each
// opens in the folder a game was last saved to or opened from.

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FileService {
public:
    // The chosen path, or none when the user cancels or the call fails in any way.
    QCoro::Task<std::optional<QString>> saveDialog(QString name);
    QCoro::Task<std::optional<QString>> openDialog();

private:
    static QCoro::Task<std::optional<QString>> askPath(QString method, QCborMap arguments);
};
