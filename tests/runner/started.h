#pragma once
// Test-only: start a task or a channel call now and look at its outcome later, after the event
// loop has had a chance to run.

#include "toolkit/method_channel.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace testsupport {

template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : value_(std::make_shared<std::optional<T>>())
    {
        keep(std::move(task), value_);
    }
    bool done() const { return value_->has_value(); }
    const T &value() const { return **value_; }

private:
    static QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> slot)
    {
        *slot = co_await std::move(task);
    }
    std::shared_ptr<std::optional<T>> value_;
};

using PendingCall = Started<toolkit::MethodReply>;

inline PendingCall startCall(toolkit::MethodChannel &channel, const QString &method, const QCborValue &args = {})
{
    return PendingCall(channel.invokeMethod(method, args));
}

// Runs the queued deliveries of calls and replies (and zero-delay timers).
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

}  // namespace testsupport
