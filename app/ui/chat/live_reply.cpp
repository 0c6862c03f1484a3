#include "ui/chat/live_reply.h"

#include <algorithm>
#include <utility>

namespace {

// One frame of a 60 Hz screen.
constexpr qint64 kFrameMs = 16;
// Showing a long answer takes longer (its text is laid out anew): the next showing waits this many
// times as long as the last took, so showing never takes more than a fifth of the time and the
// whole answer costs in proportion to its length, however many pieces it comes in.
constexpr qint64 kWaitPerShowingCost = 4;

}  // namespace

LiveReply::LiveReply(std::function<void(const QString &text)> show) : show_(std::move(show))
{
    frame_.setSingleShot(true);
    frame_.setInterval(int(kFrameMs));
    QObject::connect(&frame_, &QTimer::timeout, [this] { flush(); });
}

void LiveReply::add(const QString &piece)
{
    if (piece.isEmpty())
        return;
    text_ += piece;
    if (!stopped_ && !frame_.isActive())
        frame_.start();
}

void LiveReply::flush()
{
    frame_.stop();
    if (stopped_ || shown_ == text_.size())
        return;
    shown_ = text_.size();
    showing_.start();
    show_(text_);
    // Most of what showing costs is paid after this returns, when the event loop lays the grown
    // text out and paints it: measured up to the loop's next idle turn.
    QTimer::singleShot(0, &frame_, [this] {
        frame_.setInterval(int(std::max(kFrameMs, kWaitPerShowingCost * showing_.elapsed())));
    });
}

void LiveReply::stop()
{
    stopped_ = true;
    frame_.stop();
}
