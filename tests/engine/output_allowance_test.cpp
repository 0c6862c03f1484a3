// What the transcript keeps of an engine's output over time, and when the output is a flood.
#include "engine/katago_process.h"
#include "engine/output_allowance.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Tally {
    qint64 kept = 0;
    qint64 dropped = 0;
    qint64 floodAtMs = -1;  // when the output was called a flood, or never
};

// `count` lines of `bytes`, line i at `at(i)` (ms), or fewer when they turn into a flood.
Tally feed(OutputAllowance &allowance, qint64 bytes, const std::function<qint64(qint64)> &at, qint64 count)
{
    Tally tally;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 now = at(i);
        const OutputAllowance::Verdict verdict = allowance.take(bytes, now);
        if (verdict == OutputAllowance::Verdict::keep) {
            tally.kept += bytes;
        } else {
            tally.dropped += bytes;
            if (verdict == OutputAllowance::Verdict::flood) {
                tally.floodAtMs = now;
                break;
            }
        }
    }
    return tally;
}

}  // namespace

TEST(OutputAllowance, KeepsWhatKataGoWritesAndStopsAFlood)
{
    constexpr qint64 megabyte = 1 << 20;
    struct Case {
        const char *name;
        qint64 lineBytes;
        std::function<qint64(qint64)> at;  // the time of line i, in ms
        qint64 count;
        qint64 kept;
        qint64 dropped;
        qint64 floodAtMs;
        qint64 slack = 0;  // what grows back while the lines come
    };
    const Case cases[] = {
        // A start-up log of 2,000 lines at once, tuning included.
        {"a long start-up log", 100, [](qint64) { return 0; }, 2000, 2000 * 100, 0, -1},
        // KataGo's own search log: 100 lines of 80 bytes for each move, a move a second, for an
        // hour.
        {"the search log of a move a second", 80, [](qint64 i) { return i / 100 * 1000; }, 3600 * 100, 3600 * 100 * 80,
         0, -1},
        // A driver's warning in a loop at 25 MB a second: the burst, then 16 MB dropped.
        {"a flood", 50, [](qint64 i) { return i * 50 * 1000 / (25 * megabyte); }, 60 * 25 * megabyte / 50, 4 * megabyte,
         16 * megabyte + 50, 800, 64 << 10},
        // Once 5 MB at once, then a line ten minutes later: only what passed the burst is dropped,
        // and the line after the calm is kept.
        {"one burst", 1000, [](qint64 i) { return i < 5 * 1024 ? 0 : 600 * 1000; }, 5 * 1024 + 1,
         4 * megabyte - 4 * megabyte % 1000 + 1000, 5 * 1024 * 1000 - (4 * megabyte - 4 * megabyte % 1000), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutputAllowance allowance(KataGoProcess::outputAllowance);
        const Tally tally = feed(allowance, c.lineBytes, c.at, c.count);
        EXPECT_NEAR(double(tally.kept), double(c.kept), double(c.slack));
        EXPECT_NEAR(double(tally.dropped), double(c.dropped), double(c.slack));
        EXPECT_NEAR(double(tally.floodAtMs), double(c.floodAtMs), c.slack ? 100.0 : 0.0);
        const auto dropped = allowance.takeDropped();
        EXPECT_EQ(dropped.has_value(), c.dropped > 0);
        if (dropped) {
            EXPECT_EQ(dropped->bytes, tally.dropped);
        }
        EXPECT_FALSE(allowance.takeDropped());
    }
}

// Lines are kept again once the output has been calm long enough for half the burst to grow
// back, and the run of dropped lines is reported when it ends.
TEST(OutputAllowance, KeepsLinesAgainOnceTheOutputCalmsDown)
{
    OutputAllowance allowance({1000, 100, 100000});
    EXPECT_EQ(allowance.take(1000, 0), OutputAllowance::Verdict::keep);
    EXPECT_EQ(allowance.take(10, 0), OutputAllowance::Verdict::drop);
    EXPECT_TRUE(allowance.dropping());
    // 4 s grow back 400 bytes: not yet half the burst.
    EXPECT_EQ(allowance.take(10, 4000), OutputAllowance::Verdict::drop);
    EXPECT_EQ(allowance.take(10, 9000), OutputAllowance::Verdict::keep);
    EXPECT_FALSE(allowance.dropping());
    EXPECT_EQ(allowance.takeDropped(), (OutputAllowance::Dropped{2, 20}));
    allowance.reset();
    EXPECT_EQ(allowance.take(1000, 0), OutputAllowance::Verdict::keep);
}
