#pragma once
// One running program per data folder: two programs writing the same queue and resume files
// would overwrite each other's games. The lock is the kernel's lock on the file "quorvel.lock" in
// the folder, held for as long as the holding process lives: a lock no process holds (a killed
// program's, one of another machine on a shared home, an empty or damaged file a power cut
// left) is free, whatever the file says. The folder itself is locked too, so that a lock file that
// cannot be used still keeps a second program out. A folder that cannot be written is told apart
// from a running program, and from a lock file that cannot be used.

#include <QString>

#include <memory>
#include <optional>

class InstanceLock {
public:
    enum class State {
        held,        // this program has the folder
        running,     // another running program has it
        unwritable,  // no lock can be had there (reason() says why)
    };

    // Takes the folder's lock. Only a regular file is locked: a link, a FIFO or an empty folder
    // in its place is removed first (a link's target is never touched). What stays in its place
    // leaves the lock of the folder itself (held, with reason() saying why the file was not used).
    explicit InstanceLock(const QString &dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::held; }
    const QString &reason() const { return reason_; }

private:
    void fileUnusable(const QString &reason);

    int fd_ = -1;
    int folderFd_ = -1;
    State state_ = State::unwritable;
    QString reason_;
};

// The data folder as the start finds it.
struct DataFolderClaim {
    std::unique_ptr<InstanceLock> lock;  // held for the life of the process; none when not held
    bool takenByAnother = false;         // another running program has the folder
    // For the player, when the folder cannot keep what this run does (it is no folder, cannot be
    // written, or its disk is full); the program runs all the same.
    std::optional<QString> warning;
};

// Makes the data folder, takes its lock and checks that a file can be written there.
DataFolderClaim claimDataFolder();
