#include "app_library.h"
#include "elf_check.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace runner {

QString appLibraryPath(const QString &executableDir)
{
    return QDir::cleanPath(QDir(executableDir).absoluteFilePath(QStringLiteral("../lib/libApp.so")));
}

AppEntry loadAppEntry(const QString &libraryPath)
{
    if (!QFileInfo::exists(libraryPath))
        return {nullptr, QStringLiteral("找不到应用库 %1").arg(libraryPath)};
    if (const std::optional<QString> problem = elfFileProblem(libraryPath))
        return {nullptr, QStringLiteral("应用库 %1 已损坏：%2").arg(libraryPath, *problem)};
    QLibrary library(libraryPath);  // never unloaded: the application's code lives in it
    if (!library.load())
        return {nullptr, QStringLiteral("无法加载应用库 %1：%2").arg(libraryPath, library.errorString())};
    auto function = reinterpret_cast<toolkit::EntryFunction>(library.resolve(toolkit::kEntrySymbol));
    if (!function)
        return {nullptr, QStringLiteral("应用库 %1 缺少入口函数 %2").arg(libraryPath, QString::fromLatin1(toolkit::kEntrySymbol))};
    return {function, {}};
}

}  // namespace runner
