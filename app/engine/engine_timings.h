#pragma once
// How long the engine's channel waits for each kind of answer.

#include <chrono>

// How long the channel waits. Tests shorten them; the application uses the defaults.
struct ChannelTimings {
    // A timed search's wait for a first line after its budget.
    std::chrono::milliseconds grace{8000};
    // The answer to "name" at start: a first run may tune the engine for minutes. A board of
    // another size may make the engine load its network again: as long.
    std::chrono::milliseconds startLimit{std::chrono::minutes(10)};
    // A command the engine answers at once (a move, an undo, the komi, clear_board, a parameter):
    // milliseconds as a rule, so a process that has not answered in seconds is stuck.
    std::chrono::milliseconds quickLimit{std::chrono::seconds(10)};
    // A command that makes the engine compute: its own move (a search as long as its
    // configuration makes it), an evaluation, the count.
    std::chrono::milliseconds commandLimit{std::chrono::minutes(2)};
    // The reply to the command that closes a timed search: the search stops within a moment.
    std::chrono::milliseconds closeLimit{std::chrono::seconds(10)};
    // SIGTERM first, SIGKILL when it is ignored this long.
    std::chrono::milliseconds killAfter{3000};
};

// The engine's timed searches and its channels' limits. Tests shorten them.
struct EngineTimings {
    ChannelTimings channel;
    std::chrono::milliseconds evaluateBudget{2500};
    std::chrono::milliseconds deepBudget{4000};
    std::chrono::milliseconds deepBudgetThorough{15000};
};
