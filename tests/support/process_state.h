#pragma once
// Test-only: what a test program keeps for the whole process, put back before each test by the
// test main (qt_test_main.cpp). Programs on the application library reset its process-wide
// services (app_process_state.cpp); the others have none (toolkit_process_state.cpp).

namespace testsupport {

void resetProcessState();

}  // namespace testsupport
