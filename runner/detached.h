#pragma once
// Starts a task nobody waits for; a failure is logged, never allowed to end the process.

#include <QCoro/QCoroTask>

namespace runner {

void startDetached(QCoro::Task<> task, const char *what);

}  // namespace runner
