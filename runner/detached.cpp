#include "detached.h"

#include <QDebug>

#include <exception>

namespace runner {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "失败（已忽略）：" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "失败（已忽略）";
    }
}
}  // namespace

void startDetached(QCoro::Task<> task, const char *what)
{
    guarded(std::move(task), what);  // the frame frees itself when the task ends
}

}  // namespace runner
