/*
 * Makes or adopts one folder per user id under the system's temp path, and throws at the first
 * check that fails.
 */
#include "services/config/temp_folder.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString &path, const char *why)
{
    throw TempFolderError(("临时文件夹不可用：" + path + "（" + QString::fromUtf8(why) + "）").toStdString());
}

}  // namespace

QString temp_folder::path()
{
    QString path = QDir::tempPath() + QStringLiteral("/quorvel-") + QString::number(getuid());
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        refuse(path, std::strerror(errno));
    // lstat and not stat: followed, a link to another folder of this user would pass the checks
    // below.
    struct stat info {};
    if (lstat(native.constData(), &info) != 0)
        refuse(path, std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        refuse(path, "不是文件夹");
    if (info.st_uid != getuid())
        refuse(path, "属于其他用户");
    // The mask takes in the setuid, setgid and sticky bits, so 01700 is reset just as 0755 is.
    if ((info.st_mode & 07777) != 0700 && chmod(native.constData(), 0700) != 0)
        refuse(path, std::strerror(errno));
    return path;
}
