#pragma once

#include <chrono>

// How long the channel waits. Tests shorten them; the application uses the defaults.
struct ChannelTimings {
    // A timed search's wait for a first line after its budget.
    std::chrono::milliseconds grace{8000};
    // The answer to "name" at start: a first run may tune the engine for minutes.
    std::chrono::milliseconds startLimit{std::chrono::minutes(10)};
    // Any other command's reply, including the engine's own move.
    std::chrono::milliseconds commandLimit{std::chrono::minutes(2)};
    // The reply to the command that closes a timed search.
    std::chrono::milliseconds closeLimit{std::chrono::seconds(30)};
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
