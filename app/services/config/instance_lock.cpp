#include "services/config/instance_lock.h"

#include <QLockFile>

InstanceLock::InstanceLock(const QString &dataFolder)
    : lock_(std::make_unique<QLockFile>(dataFolder + QStringLiteral("/quorvel.lock")))
{
    // Stale only when its process is gone, never by age: a program may run for days.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        lock_.reset();
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::held() const
{
    return lock_ != nullptr;
}
