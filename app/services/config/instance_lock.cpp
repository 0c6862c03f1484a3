#include "services/config/instance_lock.h"

#include "services/config/app_paths.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool meansFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Whether a file can be written in the folder: a block written into an unnamed file, which
// vanishes with its descriptor. None when it can; else the system's error.
std::optional<int> writeFailure(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files cannot be probed this way; the lock's write stands.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return errno;
    }
    const QByteArray block(4096, '\0');
    std::optional<int> failure;
    for (qsizetype written = 0; written < block.size() && !failure;) {
        const ssize_t step = ::write(fd, block.constData() + written, size_t(block.size() - written));
        if (step > 0)
            written += step;
        else if (step < 0 && errno != EINTR)
            failure = errno;
        else if (step == 0)
            failure = ENOSPC;
    }
    if (::close(fd) != 0 && !failure)
        failure = errno;
    return failure;
}

}  // namespace

InstanceLock::InstanceLock(const QString &dataFolder)
{
    // The folder itself is locked as well as the file: a lock file that cannot be used (a folder
    // of someone's things in its place) must not let a second program in. Older versions lock the
    // file alone, which this program takes too.
    folderFd_ = ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0 && ::flock(folderFd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(std::exchange(folderFd_, -1));
        state_ = State::running;
        return;
    }
    const QString path = dataFolder + QStringLiteral("/quorvel.lock");
    const QByteArray native = QFile::encodeName(path);
    struct stat found {};
    if (::lstat(native.constData(), &found) == 0 && !S_ISREG(found.st_mode)) {
        if ((S_ISDIR(found.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData())) != 0) {
            fileUnusable(QStringLiteral("%1 不是普通文件，也无法移走（%2）").arg(path, reasonOf(errno)));
            return;
        }
    }
    // Non-blocking and never through a link: a FIFO put there meanwhile cannot hold the start.
    fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) {
        fileUnusable(reasonOf(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(std::exchange(fd_, -1));
        fileUnusable(QStringLiteral("%1 不是普通文件").arg(path));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(std::exchange(fd_, -1));
        if (folderFd_ >= 0)
            ::close(std::exchange(folderFd_, -1));
        state_ = State::running;
        return;
    }
    // (A file system without locks, ENOLCK, cannot tell one program from two: this one runs.)
    state_ = State::held;
    ::fchmod(fd_, 0600);  // an older version made it 0644 and wrote its machine into it
    // The holder's process id, for a person looking; nothing reads it.
    // A full disk fails this write; the start's own check tells the player.
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, content.constData(), size_t(content.size()), 0) < 0)
        return;
}

void InstanceLock::fileUnusable(const QString &reason)
{
    reason_ = reason;
    // The folder's lock alone keeps a second program of this version out.
    state_ = folderFd_ >= 0 ? State::held : State::unwritable;
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock; the file stays for the next start
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

DataFolderClaim claimDataFolder()
{
    DataFolderClaim claim;
    QString folder;
    try {
        folder = AppPaths::dataDirNow();
    } catch (const DataFolderError &) {
        const QString path = AppPaths::homeFolder() + QStringLiteral("/.quorvel");
        claim.warning = QStringLiteral("数据文件夹 %1 不是文件夹（可能是同名的文件或链接），也无法创建。"
                                       "这次的对局、登录和设置都无法保存；移走它后重新打开即可。")
                            .arg(path);
        return claim;
    }
    auto lock = std::make_unique<InstanceLock>(folder);
    if (lock->state() == InstanceLock::State::running) {
        claim.takenByAnother = true;
        return claim;
    }
    const QString lockReason = lock->reason();
    if (lock->held()) {
        if (!lockReason.isEmpty())
            qWarning().noquote() << QStringLiteral("锁文件无法使用，只锁住了数据文件夹：") + lockReason;
        claim.lock = std::move(lock);
    }
    const auto unwritable = [&folder](const QString &reason) {
        return QStringLiteral("数据文件夹 %1 无法写入（%2）。这次的对局、登录和设置都无法保存。").arg(folder, reason);
    };
    if (const std::optional<int> failure = writeFailure(folder)) {
        claim.warning = meansFull(*failure)
                            ? QStringLiteral("数据文件夹 %1 所在的磁盘已满（%2）。已保存的对局和设置不受影响，"
                                             "新的暂时无法保存；腾出空间后即可恢复。")
                                  .arg(folder, reasonOf(*failure))
                            : unwritable(reasonOf(*failure));
    } else if (!claim.lock) {
        // The folder can be written: only the lock cannot be had.
        claim.warning = QStringLiteral("数据文件夹 %1 的程序锁无法使用（%2），不能保证同一时间只打开一个栖岚围棋；"
                                       "请不要同时打开两个。")
                            .arg(folder, lockReason);
    }
    return claim;
}
