#pragma once
// One running program per data folder: two programs writing the same queue and resume files
// would overwrite each other's games. The lock is a file in the folder that names the holding
// process; a lock left by a killed process is taken over.

#include <QString>

#include <memory>

class QLockFile;

class InstanceLock {
public:
    // Takes the folder's lock; an empty lock (held() false) when another running program has it.
    explicit InstanceLock(const QString &dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool held() const;

private:
    std::unique_ptr<QLockFile> lock_;
};
