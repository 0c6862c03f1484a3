#pragma once
// The wait after a clip, before the next piece plays (and stops the clip): it ends at the clip's
// end, however early the timer that wakes it fires (Qt may fire a coarse timer up to 5 % early).
// A wake before the end arms the timer again for what is left.

#include <QtGlobal>

#include <optional>

namespace clip_wait {

// Woken with `remainingNs` left before the clip's end: the milliseconds to wait on (at least 1,
// rounded up so that the next wake is not early in its turn), or none once the end is reached.
inline std::optional<qint64> waitOnMs(qint64 remainingNs)
{
    if (remainingNs <= 0)
        return std::nullopt;
    return (remainingNs + 999'999) / 1'000'000;
}

}  // namespace clip_wait
