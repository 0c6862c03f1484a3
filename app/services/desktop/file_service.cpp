#include "services/desktop/file_service.h"

#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"

#include <QCborMap>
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
    co_return co_await askPath(contract::kOpenDialog, QCborValue());
}

// Every failure (no host, no handler, a method it lacks, an undecodable or unexpected reply)
// reads as a cancel.
QCoro::Task<std::optional<QString>> FileService::askPath(QString method, QCborValue arguments)
{
    toolkit::MethodReply reply;
    try {
        toolkit::MethodChannel channel(contract::kName, toolkit::defaultMessenger());
        reply = co_await channel.invokeMethod(method, arguments);
    } catch (const std::exception &error) {
        qWarning().noquote() << "FileService." + method + " 失败：" + QString::fromUtf8(error.what());
        co_return std::nullopt;
    }
    if (!reply.implemented) {
        qWarning().noquote() << "FileService." + method + "：宿主未实现";
        co_return std::nullopt;
    }
    if (reply.value.isNull())
        co_return std::nullopt;
    if (!reply.value.isString() || reply.value.toString().isEmpty()) {
        qWarning().noquote() << "FileService." + method + "：意外的回复";
        co_return std::nullopt;
    }
    co_return reply.value.toString();
}
