#include "services/config/app_paths.h"

#include "toolkit/user_folders.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

// The folder made for a home; a new HOME (a test's) makes its own.
std::optional<std::pair<QString, QString>> cachedDataDir;

void createPrivateFolder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Private from its first moment when made here; another first call may make it in between.
    QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A folder made earlier with looser rights (by hand, or by an older version) is made private.
    // A link in its place is the user's (to a larger disk, say): it is followed for use, and what
    // it leads to keeps its rights.
    if (!toolkit::makePrivateFolder(path) || !QFileInfo(path).isDir())
        throw DataFolderError(("无法创建数据文件夹：" + path).toStdString());
}

}  // namespace

QString AppPaths::homeFolder()
{
    return toolkit::userHome();
}

QString AppPaths::dataDirNow()
{
    const QString home = homeFolder();
    if (cachedDataDir && cachedDataDir->first == home)
        return cachedDataDir->second;
    QString path = home + QStringLiteral("/.quorvel");
    createPrivateFolder(path);
    cachedDataDir = std::make_pair(home, path);
    return path;
}

QCoro::Task<QString> AppPaths::dataDir()
{
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    const QString path = dataDirNow();
    co_return path;
}

QCoro::Task<QString> AppPaths::file(QString name)
{
    const QString folder = co_await dataDir();
    co_return folder + QLatin1Char('/') + name;
}
