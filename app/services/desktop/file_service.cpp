/*
 * Asks the host for a path over a method channel. Both dialogs go through askPath, which adds the
 * remembered folder to the arguments, sends the call, sifts the reply and stores the folder of the
 * chosen file for the next dialog.
 */
#include "services/desktop/file_service.h"

#include "services/desktop/last_folder.h"
#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"

#include <QDebug>

namespace contract = toolkit::file_channel;

QCoro::Task<std::optional<QString>> FileService::saveDialog(QString name)
{
    QCborMap arguments;
    arguments.insert(contract::kFileName, name);
    co_return co_await askPath(contract::kSaveDialog, arguments);
}

QCoro::Task<std::optional<QString>> FileService::openDialog()
{
    co_return co_await askPath(contract::kOpenDialog, QCborMap());
}

// Every failure (no host, no handler, a method it lacks, an undecodable or unexpected reply)
// reads as a cancel.
QCoro::Task<std::optional<QString>> FileService::askPath(QString method, QCborMap arguments)
{
    const QString folder = co_await last_folder::read(last_folder::Kind::games);
    if (!folder.isEmpty())
        arguments.insert(contract::kFolder, folder);
    // Without arguments the call carries none, as the host has always been asked.
    const QCborValue sent = arguments.isEmpty() ? QCborValue() : QCborValue(arguments);
    // Declared outside the try block because the checks below read it after the channel is gone.
    toolkit::MethodReply reply;
    try {
        toolkit::MethodChannel channel(contract::kName, toolkit::defaultMessenger());
        reply = co_await channel.invokeMethod(method, sent);
    } catch (const std::exception &error) {
        qWarning().noquote() << "FileService." + method + " 失败：" + QString::fromUtf8(error.what());
        co_return std::nullopt;
    }
    if (!reply.implemented) {
        qWarning().noquote() << "FileService." + method + "：宿主未实现";
        co_return std::nullopt;
    }
    // A null value is a plain cancel and stays out of the log; an empty string or another type is
    // logged as unexpected.
    if (reply.value.isNull())
        co_return std::nullopt;
    if (!reply.value.isString() || reply.value.toString().isEmpty()) {
        qWarning().noquote() << "FileService." + method + "：意外的回复";
        co_return std::nullopt;
    }
    const QString path = reply.value.toString();
    // remember() catches its own failures, so the chosen path still reaches the caller when its
    // folder cannot be stored.
    co_await last_folder::remember(last_folder::Kind::games, path);
    co_return path;
}
