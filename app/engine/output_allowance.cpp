#include "engine/output_allowance.h"

#include <algorithm>
#include <utility>

OutputAllowance::Verdict OutputAllowance::take(qint64 bytes, qint64 nowMs)
{
    if (lastMs_ >= 0 && nowMs > lastMs_)
        level_ = std::min(limits_.burst, level_ + (nowMs - lastMs_) * limits_.perSecond / 1000);
    lastMs_ = std::max(lastMs_, nowMs);
    // Half the burst grown back means the output has been calm for a while: lines are kept again.
    if (dropping_ && level_ >= limits_.burst / 2)
        dropping_ = false;
    if (!dropping_ && level_ >= bytes) {
        level_ -= bytes;
        return Verdict::keep;
    }
    dropping_ = true;
    // While lines are dropped they still count: a flood that goes on keeps the allowance empty.
    level_ = std::max(level_ - bytes, -limits_.floodCap);
    ++run_.lines;
    run_.bytes += bytes;
    droppedTotal_ += bytes;
    return droppedTotal_ > limits_.floodCap ? Verdict::flood : Verdict::drop;
}

std::optional<OutputAllowance::Dropped> OutputAllowance::takeDropped()
{
    if (run_.lines == 0)
        return std::nullopt;
    return std::exchange(run_, Dropped{});
}

void OutputAllowance::reset()
{
    level_ = limits_.burst;
    lastMs_ = -1;
    dropping_ = false;
    run_ = {};
    droppedTotal_ = 0;
}
