#include "toolkit/user_folders.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

QString userHome()
{
    QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    // Without HOME the folder would land at the root of the file system; the account knows better.
    if (const passwd *account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir)
        return QString::fromLocal8Bit(account->pw_dir);
    return QString();
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Only a folder itself is made private: a link in its place (to a larger disk, say) is
    // followed for use, but what it leads to keeps its rights.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        ::chmod(QFile::encodeName(path).constData(), 0700);
    return true;
}

}  // namespace toolkit
