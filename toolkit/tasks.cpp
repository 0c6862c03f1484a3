#include "toolkit/tasks.h"

#include <QDebug>

#include <exception>
#include <string>

namespace toolkit {

namespace {

int running = 0;

QCoro::Task<> guarded(QCoro::Task<> task, std::string what)
{
    ++running;
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << QString::fromStdString(what) + " 失败：" + QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << QString::fromStdString(what) + " 失败：未知错误";
    }
    --running;
}

}  // namespace

void startDetached(QCoro::Task<> task, const char *what)
{
    // QCoro tasks run eagerly and keep their frame alive until they finish, so the wrapper can be dropped.
    guarded(std::move(task), what ? what : "后台任务");
}

int detachedRunning()
{
    return running;
}

}  // namespace toolkit
