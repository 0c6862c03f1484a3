#pragma once
// Work that nobody waits for. Every such task goes through startDetached, which logs its failure:
// an exception escaping a detached task never ends the process.

#include <QCoro/QCoroTask>

namespace toolkit {

// `what` names the work in the log line ("engine warm-up").
void startDetached(QCoro::Task<> task, const char *what);

// How many detached tasks have not finished yet (tests wait for the work a page leaves behind).
int detachedRunning();

}  // namespace toolkit
