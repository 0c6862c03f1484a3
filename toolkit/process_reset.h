#pragma once
// What a process-wide object keeps across calls (a flag, a cache of answers, a setting a test
// installs) goes back to how the process starts it through a reset registered where that state is
// declared: beside a file's own variables at namespace scope, or where a singleton is made. The
// program never resets; the test main runs every reset before each test, so that no test sees
// what another left behind.
//
//     namespace {
//     bool asked = false;
//     [[maybe_unused]] const bool askedResets = toolkit::onProcessReset([] { asked = false; });
//     }

#include <functional>

namespace toolkit {

// Registers `reset` for the life of the process; answers true (for a registration at namespace
// scope, as above).
bool onProcessReset(std::function<void()> reset);

// Runs every registered reset, in the order they were registered.
void resetProcessState();

}  // namespace toolkit
