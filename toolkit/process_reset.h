#pragma once
// What a process-wide object keeps across calls (a flag, a cache of answers, a setting a test
// installs) goes back to how the process starts it through a reset registered, under a name of its
// own, where that state is declared. The program never resets; the test main runs every reset
// before each test, so that no test sees what another left behind.
//
// A registration sits at namespace scope, so that every one exists before main() and the tests'
// probe (tests/support/process_state_test.cpp) finds each name in its table. A registration made
// after the first reset (one inside a function, made at first use) stops the process, naming it.
// The state itself is one value with its defaults, so that the reset is one assignment and a field
// added to it is reset with the rest:
//
//     namespace {
//     struct Asked {
//         bool asked = false;
//         QString answer;
//     };
//     Asked asked;
//     [[maybe_unused]] const bool askedResets = toolkit::onProcessReset("the question", [] { asked = {}; });
//     }
//
// A singleton made at first use keeps its changing state in such a value too (timers and
// connections included, owned by it), and registers at namespace scope a reset that runs only
// once the singleton exists (onProcessResetOnceMade, below).

#include <functional>
#include <string>
#include <vector>

namespace toolkit {

// Registers `reset` under `name` (unique) for the life of the process; answers true (for a
// registration at namespace scope, as above).
bool onProcessReset(const char *name, std::function<void()> reset);

// Runs every registered reset, in the order they were registered.
void resetProcessState();

// The names registered, in that order.
std::vector<std::string> processResetNames();

// For a singleton made at first use, set to `made` then: registers (at namespace scope, beside
// `made`) a reset that runs its resetForTesting() once it exists, and nothing before.
template <typename T>
bool onProcessResetOnceMade(const char *name, T *const &made)
{
    return onProcessReset(name, [&made] {
        if (made)
            made->resetForTesting();
    });
}

}  // namespace toolkit
