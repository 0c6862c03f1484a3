#pragma once
// Test-only: the end of a test that showed pages. Closes the navigator's page and every route on
// it, then lets the detached work they leave behind (the engine's stop, the last calls to the
// host, flows answered by their closed dialogs) run to its end while what it talks to still
// exists, so none of it is cut off half-way when the test ends.

#include "run_task.h"

#include "toolkit/root_navigator.h"

#include <QVariant>

namespace testsupport {

// Whether all the work ended.
inline bool closeAllPages(toolkit::RootNavigator &navigator)
{
    navigator.setHome(nullptr);
    while (navigator.pop(QVariant())) {}
    return waitForDetachedWork();
}

}  // namespace testsupport
