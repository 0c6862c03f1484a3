#pragma once
// How much of an engine's output the transcript keeps, and when the output is a flood. A burst is
// kept whole (KataGo's start-up log, long as it can be, is far below it), and a steady trickle
// after it (KataGo's own search log, a few kilobytes a move, is far below that); past it, lines
// are dropped and counted until the output has calmed down, and output that goes on being dropped
// is a flood that stops the engine. Time comes in from the caller, so tables can test it.

#include <QtGlobal>

#include <optional>

class OutputAllowance {
public:
    struct Limits {
        qint64 burst = 0;      // bytes kept at once
        qint64 perSecond = 0;  // bytes a second the allowance grows back, up to the burst
        qint64 floodCap = 0;   // bytes dropped since the start that make a flood
    };
    enum class Verdict { keep, drop, flood };
    struct Dropped {
        qint64 lines = 0;
        qint64 bytes = 0;
        friend bool operator==(const Dropped &, const Dropped &) = default;
    };

    explicit OutputAllowance(Limits limits) : limits_(limits), level_(limits.burst) {}

    // A line of `bytes` (with its line break) at `nowMs` (any clock that does not go back).
    Verdict take(qint64 bytes, qint64 nowMs);
    // Lines are being dropped: the output has not calmed down since the allowance ran out.
    bool dropping() const { return dropping_; }
    // What was dropped since the last call, once: the run that ended when the output calmed down,
    // or the one still going on (at the process's end).
    std::optional<Dropped> takeDropped();
    // A new process: the whole burst again, nothing dropped.
    void reset();

private:
    Limits limits_;
    qint64 level_;  // bytes that may still be kept; below zero while a flood goes on
    qint64 lastMs_ = -1;
    bool dropping_ = false;
    Dropped run_;
    qint64 droppedTotal_ = 0;
};
