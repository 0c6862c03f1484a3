#pragma once
// Test-only: runs what is queued on the application (posted calls, zero-time timers, deferred
// deletions, a window's pending update) and what that queues in turn, until a round delivers no
// event. Defined by the test main (qt_test_main.cpp), which runs it at the end of every test; a
// test asks for it where it must know that nothing more is on its way (a second paint), without
// waiting on a clock.

namespace testsupport {

void drainQueuedWork();

}  // namespace testsupport
