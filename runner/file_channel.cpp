/*
 * Serves the file channel's two dialog methods: the handler picks a chooser by method name and
 * starts a detached task, which replies with the path once the dialog closes. Other methods are
 * refused at once.
 */
#include "file_channel.h"

#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"
#include "toolkit/tasks.h"

namespace runner {

using toolkit::MethodCall;
using toolkit::MethodResult;

namespace {
QCoro::Task<> answerWithPath(QCoro::Task<std::optional<QString>> choice, MethodResult result)
{
    std::optional<QString> path;
    try {
        path = co_await std::move(choice);
    } catch (...) {
        // Reply before rethrowing, or the caller would wait for an answer that never comes.
        result.success();
        throw;
    }
    // A dialog closed without a choice is a success carrying null, not an error.
    result.success(path ? QCborValue(*path) : QCborValue(nullptr));
}
}  // namespace

void FileChannel::install(toolkit::BinaryMessenger *messenger, const std::shared_ptr<DialogBackend> &dialogs)
{
    namespace contract = toolkit::file_channel;
    // The channel object is a temporary; the handler's own shared pointer keeps the dialogs alive
    // after install returns.
    toolkit::MethodChannel(contract::kName, messenger)
        .setMethodCallHandler([dialogs](const MethodCall &call, const MethodResult &result) {
            // The folder to open in, when the library remembers one; older libraries send none.
            const QString folder = call.stringArg(contract::kFolder).value_or(QString());
            if (call.method == contract::kSaveDialog) {
                const QString name = call.stringArg(contract::kFileName).value_or(kDefaultSaveName);
                toolkit::startDetached(answerWithPath(dialogs->chooseSaveFile(name, folder), result), "保存对话框");
            } else if (call.method == contract::kOpenDialog) {
                toolkit::startDetached(answerWithPath(dialogs->chooseOpenFile(folder), result), "打开对话框");
            } else {
                result.notImplemented();
            }
        });
}

}  // namespace runner
