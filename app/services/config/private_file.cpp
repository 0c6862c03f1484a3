#include "services/config/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_file {

namespace {

[[noreturn]] void fail(const QString &what, int error)
{
    throw std::runtime_error((what + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// Fails with errno's reason, read before the message is built (building it may change errno).
[[noreturn]] void failWithErrno(const char *what, const QString &path)
{
    const int error = errno;
    fail(QString::fromUtf8(what) + QStringLiteral("（") + path + QStringLiteral("）"), error);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    // Closes now; close() reports the last write's failure on some file systems.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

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

void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());  // best effort: some file systems cannot sync a folder
}

// The "name.XXXXXX" temporaries of the folder's files; the suffix as QSaveFile and mkstemp make it.
const QRegularExpression &temporaryName()
{
    static const QRegularExpression pattern(QStringLiteral("^(.+?)(\\.tmp)?\\.[A-Za-z0-9]{6}$"));
    return pattern;
}

}  // namespace

void write(const QString &path, const QByteArray &content, Durability durability)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        fail(QStringLiteral("不是普通文件，拒绝写入：%1").arg(path));

    QByteArray temporary = target + ".tmp.XXXXXX";
    // mkostemp creates the file with mode 0600, so no moment exists with a readable copy.
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        failWithErrno("无法创建临时文件", path);
    try {
        writeAll(fd.get(), content, path);
        if (durability == Durability::synced && ::fsync(fd.get()) != 0)
            failWithErrno("写入磁盘失败", path);
        if (fd.close() != 0)
            failWithErrno("写入失败", path);
        // rename() replaces a link put there meanwhile instead of following it.
        if (::rename(temporary.constData(), target.constData()) != 0)
            failWithErrno("无法替换文件", path);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    if (durability == Durability::synced)
        syncFolderOf(path);
}

std::optional<QByteArray> read(const QString &path, qint64 maxBytes)
{
    // No-follow: a link is refused; non-blocking: opening a FIFO does not wait for a writer.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            fail(QStringLiteral("是符号链接，拒绝读取：%1").arg(path));
        failWithErrno("无法读取", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        failWithErrno("无法读取", path);
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("不是普通文件，拒绝读取：%1").arg(path));
    if (info.st_size > maxBytes)
        fail(QStringLiteral("文件过大，拒绝读取：%1").arg(path));
    // One byte more than the file: its end shows as a read of nothing, and a file that grew after
    // fstat beyond the cap as a byte too many.
    QByteArray content(qsizetype(std::min<qint64>(info.st_size, maxBytes)) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == content.size())
            content.resize(qsizetype(std::min<qint64>(2 * qint64(content.size()), maxBytes + 1)));
        const ssize_t got = ::read(fd.get(), content.data() + total, size_t(content.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno("无法读取", path);
        }
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes)
            fail(QStringLiteral("文件过大，拒绝读取：%1").arg(path));
    }
    content.truncate(total);
    return content;
}

std::optional<QString> readTrimmed(const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> content = read(path, maxBytes);
    if (!content)
        return std::nullopt;
    const QString text = QString::fromUtf8(*content).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        failWithErrno("无法删除", path);
}

bool isLeftoverTemporary(const QString &name, const QStringList &siblings)
{
    const QRegularExpressionMatch match = temporaryName().match(name);
    if (!match.hasMatch())
        return false;
    if (!match.captured(2).isEmpty())
        return true;  // ours: "name.tmp.XXXXXX"
    // A QSaveFile temporary has no mark of its own: only beside a file of its name, or of a name
    // the folder always uses.
    static const QRegularExpression
        known(QStringLiteral("^(token|auth_uid|device_id|fresh_install|pending_games\\.jsonl|resume_game(_\\d+)?\\.json|config\\.json|"
                             "stone_labels|tts_voice|tts_auto|tts_source|last_seen_version|notice_banner_shows)$"));
    const QString base = match.captured(1);
    return siblings.contains(base) || known.match(base).hasMatch();
}

void removeLeftoverTemporaries(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isLeftoverTemporary(name, names))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(QFile::encodeName(path).constData());
    }
}

}  // namespace private_file
