// The process state of test programs without the application library: the toolkit's binding and
// tasks belong to the test that sets them up, so there is nothing to put back.
#include "process_state.h"

void testsupport::resetProcessState() {}
