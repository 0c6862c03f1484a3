#include "toolkit/regular_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regular_file {

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString placed(const char *summary, const QString &path)
{
    return QString::fromUtf8(summary) + QStringLiteral("（") + path + QStringLiteral("）");
}

// Fails with errno's reason, read before the message is built (building it may change errno).
[[noreturn]] void failWithErrno(const char *summary, const QString &path)
{
    const int error = errno;
    throw Error(Error::Kind::io, placed(summary, path), reasonOf(error), error);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now; close() reports the last write's failure on some file systems.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Whether a file is opened to be read or written, for the messages.
enum class Use { read, write };

// Opens a regular file, never waiting (a FIFO without a writer or a reader fails or opens at
// once) and never through a link unless it is followed. None when it does not exist and `flags`
// does not create it; throws for anything else than a regular file.
std::optional<Fd> openRegular(const QString &path, int flags, Links links, Use use)
{
    const bool reading = use == Use::read;
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    Fd fd(::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow, 0600));
    if (fd.get() < 0) {
        if (errno == ENOENT && !(flags & O_CREAT))
            return std::nullopt;
        if (errno == ELOOP && links == Links::refuse)
            throw Error(Error::Kind::link,
                        (reading ? QStringLiteral("是符号链接，拒绝读取：") : QStringLiteral("是符号链接，拒绝写入："))
                            + path);
        failWithErrno(reading ? "无法读取" : "无法写入", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        failWithErrno(reading ? "无法读取" : "无法写入", path);
    if (!S_ISREG(info.st_mode))
        throw Error(Error::Kind::notRegular,
                    (reading ? QStringLiteral("不是普通文件，拒绝读取：") : QStringLiteral("不是普通文件，拒绝写入："))
                        + path);
    return fd;
}

void writeAll(int fd, const QByteArray &content, const QString &path)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno("写入失败", path);
        }
        data += written;
        left -= written;
    }
}

QByteArray folderOf(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : target.left(slash);
}

void syncFolder(const QByteArray &folder)
{
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());  // best effort: some file systems cannot sync a folder
}

// "name.tmp.XXXXXX" beside the file: the form the data folder's clean-up at start knows.
QByteArray temporaryName(const QByteArray &target)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + ".tmp.";
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    return name;
}

// A write killed between naming its draft and the rename (on a file system without unnamed files,
// at any moment of it) leaves "name.tmp.XXXXXX" beside the file: the next write of the file takes
// it away. Only regular files of exactly that form go.
void removeLeftoverDrafts(const QByteArray &target)
{
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = target.mid(target.lastIndexOf('/') + 1) + ".tmp.";
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray suffix = name.right(6);
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(uchar(c)) != 0; }))
            continue;
        const QByteArray leftover = folder + '/' + name;
        struct stat info {};
        if (::lstat(leftover.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(leftover.constData());
    }
    ::closedir(dir);
}

// Where the content is written before it takes the file's name.
struct DraftFile {
    Fd fd;
    QByteArray name;  // empty while the file has no name (O_TMPFILE)
};

DraftFile openDraft(const QByteArray &target, mode_t mode, const QString &path)
{
    // An unnamed file vanishes with the process that writes it; it takes a name only once written.
    // /proc/self/fd is how it gets one without special rights.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            return {Fd(fd), {}};
        // Only a file system without unnamed files falls back to a named temporary.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            failWithErrno("无法创建临时文件", path);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = temporaryName(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return {Fd(fd), std::move(name)};
        if (errno != EEXIST)
            failWithErrno("无法创建临时文件", path);
    }
    failWithErrno("无法创建临时文件", path);
}

// Gives the unnamed draft a temporary name beside the file.
void nameDraft(DraftFile &draft, const QByteArray &target, const QString &path)
{
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(draft.fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = temporaryName(target);
        if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            draft.name = std::move(name);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    failWithErrno("无法保存文件", path);
}

// The path written: the path itself, or with `follow` the final target of a link there.
QByteArray targetOf(const QString &path, Links links)
{
    QByteArray target = QFile::encodeName(path);
    if (links == Links::follow) {
        if (char *resolved = ::realpath(target.constData(), nullptr)) {
            target = QByteArray(resolved);
            std::free(resolved);
        }
    }
    return target;
}

}  // namespace

Error::Error(Kind kind, const QString &summary, const QString &reason, int code)
    : std::runtime_error((reason.isEmpty() ? summary : summary + QStringLiteral("：") + reason).toStdString()),
      kind_(kind), reason_(reason), code_(code)
{}

std::optional<QByteArray> read(const QString &path, qint64 maxBytes, Links links)
{
    std::optional<Fd> fd = openRegular(path, O_RDONLY, links, Use::read);
    if (!fd)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0)
        failWithErrno("无法读取", path);
    if (info.st_size > maxBytes)
        throw Error(Error::Kind::tooLarge, QStringLiteral("文件过大，拒绝读取：") + path);
    // One byte more than the file: its end shows as a read of nothing, and a file that grew after
    // fstat beyond the cap as a byte too many.
    QByteArray content(qsizetype(std::min<qint64>(info.st_size, maxBytes)) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == content.size())
            content.resize(qsizetype(std::min<qint64>(2 * qint64(content.size()), maxBytes + 1)));
        const ssize_t got = ::read(fd->get(), content.data() + total, size_t(content.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno("无法读取", path);
        }
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes)
            throw Error(Error::Kind::tooLarge, QStringLiteral("文件过大，拒绝读取：") + path);
    }
    content.truncate(total);
    return content;
}

struct PreparedWrite::Draft {
    DraftFile file;
};

PreparedWrite::PreparedWrite(const QString &path, const QByteArray &content, const WriteOptions &options)
    : path_(path), target_(targetOf(path, options.links)), durability_(options.durability)
{
    struct stat existing {};
    const bool replacing = ::lstat(target_.constData(), &existing) == 0;
    if (replacing && S_ISLNK(existing.st_mode))
        throw Error(Error::Kind::link, QStringLiteral("是符号链接，拒绝写入：") + path);
    if (replacing && !S_ISREG(existing.st_mode))
        throw Error(Error::Kind::notRegular, QStringLiteral("不是普通文件，拒绝写入：") + path);

    removeLeftoverDrafts(target_);
    // Without a mode of its own the file keeps the replaced file's; a new one gets the umask's.
    const mode_t mode = options.mode.value_or(replacing ? existing.st_mode & 07777 : 0666);
    DraftFile draft = openDraft(target_, options.mode || !replacing ? mode : 0600, path);
    try {
        if ((options.mode || replacing) && ::fchmod(draft.fd.get(), mode) != 0)
            failWithErrno("写入失败", path);
        writeAll(draft.fd.get(), content, path);
        if (durability_ == Durability::synced && ::fsync(draft.fd.get()) != 0)
            failWithErrno("写入磁盘失败", path);
    } catch (...) {
        if (!draft.name.isEmpty())
            ::unlink(draft.name.constData());
        throw;
    }
    draft_ = std::make_unique<Draft>(Draft{std::move(draft)});
}

PreparedWrite::~PreparedWrite()
{
    if (draft_ && !draft_->file.name.isEmpty())
        ::unlink(draft_->file.name.constData());
}

void PreparedWrite::commit()
{
    if (!draft_)
        throw Error(Error::Kind::io, placed("写入失败", path_), QStringLiteral("已写入过"));
    const std::unique_ptr<Draft> draft = std::move(draft_);
    DraftFile &file = draft->file;
    try {
        if (file.name.isEmpty())
            nameDraft(file, target_, path_);
        if (file.fd.close() != 0)
            failWithErrno("写入失败", path_);
        // rename() replaces a link put there meanwhile instead of following it.
        if (::rename(file.name.constData(), target_.constData()) != 0)
            failWithErrno("无法替换文件", path_);
    } catch (...) {
        if (!file.name.isEmpty())
            ::unlink(file.name.constData());
        throw;
    }
    if (durability_ == Durability::synced)
        syncFolder(folderOf(target_));
}

void write(const QString &path, const QByteArray &content, const WriteOptions &options)
{
    PreparedWrite(path, content, options).commit();
}

void writePrivate(const QString &path, const QByteArray &content, Durability durability)
{
    WriteOptions options;
    options.mode = 0600;
    options.durability = durability;
    write(path, content, options);
}

void remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        failWithErrno("无法删除", path);
}

int openLogForAppend(const QString &path)
{
    Fd fd = *openRegular(path, O_WRONLY | O_APPEND | O_CREAT, Links::refuse, Use::write);
    // The descriptor is the file itself, never a link's target: its mode is ours to set.
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && (info.st_mode & 07777) != 0600)
        ::fchmod(fd.get(), 0600);
    // Writes may block again once it is known to be a regular file (they never do for one).
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

}  // namespace regular_file
